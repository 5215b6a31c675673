/*
 * Shows one cached banner at a time. The data-arrived event, or a catalogue already present on
 * enable, leads to a pick, then to the button wiring and the picture load. The chosen entry stays
 * in _currentCrossPromoAsset, which both the load and a later click read, so selection has to come
 * before either.
 */
#include "promo/fh_native_banner.hpp"

#include <cassert>

#include "engine/core/engine.hpp"
#include "engine/storage/storage.hpp"
#include "promo/cache_file_name.hpp"

namespace FernHollowSdk {

void FHNativeBanner::OnEnable() {
  EnableSingleEntryView(this, &FHNativeBanner::NativeBannerDataAarrived, _container.get(), _bannerContent.get());
}

void FHNativeBanner::OnDisable() { UnfollowDataArrive(this, &FHNativeBanner::NativeBannerDataAarrived); }

void FHNativeBanner::NativeBannerDataAarrived() {
  SelectAndSetUp(this, &FHNativeBanner::GiveMeNativeBannerIndex, &FHNativeBanner::SetUpNativeBanner,
                 "No Banner Prepared");
}

int FHNativeBanner::GiveMeNativeBannerIndex() {
  // CurrentBannerIndex goes in by reference and is updated by the pick, which is how the next pick
  // knows what to avoid.
  return PickCachedEntry(CurrentBannerIndex, [](const FHCrossPromoAsset& entry) { return entry.isBannerDownloaded; });
}

void FHNativeBanner::SetUpNativeBanner() {
  engine().log().Error("SetUpNativeBanner");
  WireButtons(this, _containerButton.get(), _playButton.get());
  LoadNativeBanner();
}

void FHNativeBanner::LoadNativeBanner() {
  assert(_currentCrossPromoAsset && "LoadNativeBanner needs an entry chosen by the selection");
  const std::string path = CachePath(engine().Get<kribble::Storage>().dataDirectory(), *_currentCrossPromoAsset,
                                     MediaKind::Banner);
  engine().log().Info(path);
  std::shared_ptr<kribble::Texture> texture = GetTexture(path, MediaKind::Banner, _currentCrossPromoAsset);
  // Returning before anything is activated keeps a view that OnEnable has hidden out of sight when
  // its picture cannot be read.
  if (!texture) return;
  if (_bannerContent) _bannerContent->SetTexture(std::move(texture));
  if (_container) _container->SetActive(true);
  if (_bannerContent) _bannerContent->object().SetActive(true);
}

void FHNativeBanner::OnClickEvent() {
  if (_currentCrossPromoAsset) OpenStorePage(*_currentCrossPromoAsset);
}

}  // namespace FernHollowSdk
