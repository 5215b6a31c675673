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
  // Icons cached while the list is enabled join it where the catalogue has them; the rebuilds stay
  // as they are.
  void OnUpdate() override;

 private:
  // The entry object of list position `position`, as the rebuild makes it; false when its icon
  // cannot be read (the object then has its texts but no picture and no click handlers).
  bool BuildEntry(size_t position, const std::string& directory);
  // Entry objects from list position `from` on made again, the list's visibility kept.
  void BuildEntriesFrom(size_t from);

  // What the list holds, by catalogue position: filled by a rebuild, grown as icons are cached.
  std::vector<size_t> listedPositions_;  // ascending, one for each of _currentCrossPromoAsset
  std::vector<bool> listed_;
  size_t scanAt_ = 0;  // where the look for newly cached icons goes on
  std::vector<kribble::Ref<kribble::SceneObject>> entryObjects_;
  bool buildStopped_ = false;  // an icon could not be read: no further entry is built until a rebuild
};

}  // namespace FernHollowSdk
