// FHNativeBanner: shows a random cached promotion banner and opens the promoted app's store page
// when tapped.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/text.hpp"
#include "promo/promo_view.hpp"

namespace FernHollowSdk {

class FHNativeBanner final : public kribble::ComponentOf<FHNativeBanner, PromoView> {
 public:
  static constexpr const char* kTypeName = "FHNativeBanner";

  kribble::Ref<kribble::Text> _gameName;
  kribble::Ref<kribble::Button> _containerButton;
  kribble::Ref<kribble::RawImage> _bannerContent;
  kribble::Ref<kribble::Button> _playButton;
  kribble::Ref<kribble::SceneObject> _container;
  int CurrentBannerIndex = -1;
  std::shared_ptr<FHCrossPromoAsset> _currentCrossPromoAsset;

  void NativeBannerDataAarrived();
  // A catalogue position among the cached banners, other than the one shown last when there is
  // another; -1 when there is none.
  int GiveMeNativeBannerIndex();
  void SetUpNativeBanner();
  void LoadNativeBanner();
  void OnClickEvent();


 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace FernHollowSdk
