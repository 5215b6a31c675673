// FHBannerCollection: the more-apps list: up to MaxBannerLoad catalogue entries with cached icons,
// each opening the promoted app's store page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "promo/promo_view.hpp"

namespace FernHollowSdk {

class FHBannerCollection final : public kribble::ComponentOf<FHBannerCollection, PromoView> {
 public:
  static constexpr const char* kTypeName = "FHBannerCollection";

  int MaxBannerLoad = 5;
  // Every entry with a cached icon, in catalogue order, as the last rebuild found them; the position
  // is the entry's click index.
  std::vector<std::shared_ptr<FHCrossPromoAsset>> _currentCrossPromoAsset;
  // A template object carrying an FHBannerDetails.
  kribble::Ref<kribble::SceneObject> BannerTemplate;
  // The container of the entries; its first child stays.
  kribble::Ref<kribble::SceneObject> BannerParent;
  bool isDataLaoded = false;
  // The list's layout: each entry sits this many canvas units below the one before it.
  float EntryStep = 0;

  // Rebuilds the list (hidden); the handler of the data-arrived event.
  void BannerColectionDataAarrived();
  void ShowMoreApps();
  // Shows the list, whether or not it holds entries.
  void TurnOffMoreApps();
  void OnClickEvent(int index);
  void StartPanel() {}
  void closePanel() {}

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace FernHollowSdk
