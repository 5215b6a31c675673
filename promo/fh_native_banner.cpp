#include "promo/fh_native_banner.hpp"

#include <cassert>

#include "engine/core/engine.hpp"
#include "engine/storage/storage.hpp"
#include "promo/cache_file_name.hpp"
#include "promo/cached_picture.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "promo/open_url.hpp"
#include "promo/pick_candidate.hpp"
#include "promo/store_link.hpp"

namespace FernHollowSdk {

std::string FHNativeBanner::PlayStoreUrl() const { return PlayStoreUrlPattern(PlayStoreHost); }

void FHNativeBanner::OnEnable() {
  if (_container) _container->SetActive(false);
  if (_bannerContent) _bannerContent->object().SetActive(false);
  FernHollowSdkManager::OnDataArrive.Subscribe(this, &FHNativeBanner::NativeBannerDataAarrived);
  engine().log().Error("on enable called");
  FernHollowSdkManager* manager = FernHollowSdkManager::Instance.get();
  if (!manager || !manager->isCrossPromoDataArrived) return;
  SelectAndSetUp();
}

void FHNativeBanner::OnDisable() {
  FernHollowSdkManager::OnDataArrive.Unsubscribe(this, &FHNativeBanner::NativeBannerDataAarrived);
}

void FHNativeBanner::NativeBannerDataAarrived() { SelectAndSetUp(); }

void FHNativeBanner::SelectAndSetUp() {
  const int index = GiveMeNativeBannerIndex();
  if (index == -1) {
    engine().log().Info("No Banner Prepared");
    return;
  }
  _currentCrossPromoAsset = FernHollowSdkManager::Instance->crossPromoAssetsRoot.data[static_cast<size_t>(index)];
  SetUpNativeBanner();
}

int FHNativeBanner::GiveMeNativeBannerIndex() {
  FernHollowSdkManager* manager = FernHollowSdkManager::Instance.get();
  if (!manager) return -1;
  const auto& data = manager->crossPromoAssetsRoot.data;
  std::vector<int> candidates;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i]->isBannerDownloaded) candidates.push_back(static_cast<int>(i));
  }
  const int index = PickCandidate(candidates, CurrentBannerIndex, engine().random());
  if (index != -1) CurrentBannerIndex = index;
  return index;
}

void FHNativeBanner::SetUpNativeBanner() {
  engine().log().Error("SetUpNativeBanner");
  if (_containerButton && wiring_.containerButton != _containerButton.get()) {
    _containerButton->AddListener([self = kribble::Ref<FHNativeBanner>(this)] {
      if (self) self->OnClickEvent();
    });
    wiring_.containerButton = _containerButton;
  }
  if (_playButton && wiring_.playButton != _playButton.get()) {
    _playButton->AddListener([self = kribble::Ref<FHNativeBanner>(this)] {
      if (self) self->OnClickEvent();
    });
    wiring_.playButton = _playButton;
  }
  LoadNativeBanner();
}

void FHNativeBanner::LoadNativeBanner() {
  assert(_currentCrossPromoAsset && "LoadNativeBanner needs an entry chosen by the selection");
  const std::string path = CachePath(engine().Get<kribble::Storage>().dataDirectory(), *_currentCrossPromoAsset,
                                     MediaKind::Banner);
  engine().log().Info(path);
  std::shared_ptr<kribble::Texture> texture = GetTexture(path);
  if (!texture) return;
  if (_bannerContent) _bannerContent->texture = std::move(texture);
  if (_container) _container->SetActive(true);
  if (_bannerContent) _bannerContent->object().SetActive(true);
}

std::shared_ptr<kribble::Texture> FHNativeBanner::GetTexture(const std::string& path) {
  auto texture = ReadCachedPicture(engine(), path);
  if (!texture) {
    engine().log().Error(texture.error());
    return nullptr;
  }
  return *texture;
}

void FHNativeBanner::OnClickEvent() {
  if (!_currentCrossPromoAsset) return;
  OpenUrlWithSystem(engine(), FormatLink(PlayStoreUrl(),
                                         PercentEncodeQueryValue(_currentCrossPromoAsset->appstoreid.value_or(""))));
}

void FHNativeBanner::RemapRefs(const kribble::RefRemap& remap) {
  _gameName.Remap(remap);
  _containerButton.Remap(remap);
  _bannerContent.Remap(remap);
  _playButton.Remap(remap);
  _container.Remap(remap);
}

}  // namespace FernHollowSdk
