#include "promo/fh_banner_collection.hpp"

#include "engine/core/engine.hpp"
#include "engine/storage/storage.hpp"
#include "engine/ui/layout_rect.hpp"
#include "promo/cache_file_name.hpp"
#include "promo/cached_picture.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "promo/fh_banner_details.hpp"
#include "promo/open_url.hpp"
#include "promo/store_link.hpp"

namespace FernHollowSdk {

std::string FHBannerCollection::PlayStoreUrl() const { return PlayStoreUrlPattern(PlayStoreHost); }

void FHBannerCollection::OnEnable() {
  FernHollowSdkManager::OnDataArrive.Subscribe(this, &FHBannerCollection::BannerColectionDataAarrived);
  BannerColectionDataAarrived();
}

void FHBannerCollection::OnDisable() {
  FernHollowSdkManager::OnDataArrive.Unsubscribe(this, &FHBannerCollection::BannerColectionDataAarrived);
}

void FHBannerCollection::BannerColectionDataAarrived() {
  if (BannerParent) BannerParent->SetActive(false);
  FernHollowSdkManager* manager = FernHollowSdkManager::Instance.get();
  if (!manager || !manager->isCrossPromoDataArrived) return;
  _currentCrossPromoAsset.clear();

  if (BannerParent) {
    std::vector<kribble::SceneObject*> old;
    for (size_t i = 1; i < BannerParent->childCount(); ++i) {
      kribble::SceneObject& child = BannerParent->child(i);
      if (!child.isDestroyed()) old.push_back(&child);
    }
    for (kribble::SceneObject* child : old) engine().Destroy(*child);
  }

  for (const auto& entry : manager->crossPromoAssetsRoot.data) {
    if (entry->isIconDownloaded) _currentCrossPromoAsset.push_back(entry);
  }

  const std::string directory = engine().Get<kribble::Storage>().dataDirectory();
  for (size_t i = 0; i < _currentCrossPromoAsset.size() && static_cast<int>(i) < MaxBannerLoad; ++i) {
    if (!BannerTemplate || !BannerParent) break;
    const FHCrossPromoAsset& entry = *_currentCrossPromoAsset[i];
    kribble::SceneObject& made = engine().Instantiate(*BannerTemplate, BannerParent.get());
    if (auto* rect = made.GetComponent<kribble::LayoutRect>()) rect->anchoredPosition.y -= EntryStep * static_cast<float>(i);
    FHBannerDetails* details = made.GetComponent<FHBannerDetails>();
    assert(details && "the banner template carries an FHBannerDetails");
    if (details->gameNameText) details->gameNameText->SetText(entry.appname.value_or(""));
    if (details->gameDescriptionText) details->gameDescriptionText->SetText(entry.appdescription.value_or(""));
    if (details->gameDownloadsText) details->gameDownloadsText->SetText(entry.appdownloads.value_or(""));
    std::shared_ptr<kribble::Texture> icon = GetTexture(CachePath(directory, entry, MediaKind::Icon));
    // An icon that cannot be read ends this rebuild here, as a missing file would.
    if (!icon) return;
    if (details->image) details->image->texture = std::move(icon);
    const int index = static_cast<int>(i);
    kribble::Ref<FHBannerCollection> self(this);
    for (kribble::Button* button : {details->PlayButton.get(), details->BannerButton.get()}) {
      if (!button) continue;
      button->AddListener([self, index] {
        if (self) self->OnClickEvent(index);
      });
    }
  }
  if (!_currentCrossPromoAsset.empty()) isDataLaoded = true;
}

void FHBannerCollection::ShowMoreApps() {
  if (isDataLaoded && BannerParent) BannerParent->SetActive(true);
}

void FHBannerCollection::TurnOffMoreApps() {
  if (BannerParent) BannerParent->SetActive(true);
}

void FHBannerCollection::OnClickEvent(int index) {
  if (index < 0 || static_cast<size_t>(index) >= _currentCrossPromoAsset.size()) {
    engine().log().Warning("FHBannerCollection.OnClickEvent: no entry at position " + std::to_string(index));
    return;
  }
  const FHCrossPromoAsset& entry = *_currentCrossPromoAsset[static_cast<size_t>(index)];
  OpenUrlWithSystem(engine(), FormatLink(PlayStoreUrl(), PercentEncodeQueryValue(entry.appstoreid.value_or(""))));
}

std::shared_ptr<kribble::Texture> FHBannerCollection::GetTexture(const std::string& path) {
  auto texture = ReadCachedPicture(engine(), path);
  if (!texture) {
    engine().log().Error(texture.error());
    return nullptr;
  }
  return *texture;
}

}  // namespace FernHollowSdk
