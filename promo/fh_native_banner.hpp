// FHNativeBanner: shows a random cached promotion banner and opens the promoted app's store page
// when tapped.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

class FHNativeBanner final : public kribble::ComponentOf<FHNativeBanner> {
 public:
  static constexpr const char* kTypeName = "FHNativeBanner";

  kribble::Ref<kribble::Text> _gameName;
  kribble::Ref<kribble::Button> _containerButton;
  kribble::Ref<kribble::RawImage> _bannerContent;
  kribble::Ref<kribble::Button> _playButton;
  kribble::Ref<kribble::SceneObject> _container;
  int CurrentBannerIndex = -1;
  std::shared_ptr<FHCrossPromoAsset> _currentCrossPromoAsset;
  // Scheme and host of the Android store.
  std::string PlayStoreHost;
  std::string PlayStoreUrl() const;

  void NativeBannerDataAarrived();
  // A catalogue position among the cached banners, other than the one shown last when there is
  // another; -1 when there is none.
  int GiveMeNativeBannerIndex();
  void SetUpNativeBanner();
  void LoadNativeBanner();
  // The file decoded into a new texture; null when it cannot be read.
  std::shared_ptr<kribble::Texture> GetTexture(const std::string& path);
  void OnClickEvent();

  void RemapRefs(const kribble::RefRemap& remap) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SelectAndSetUp();

  // The buttons the click handler was added to, so each carries it once. A copy wires its own.
  struct Wiring {
    Wiring() = default;
    Wiring(const Wiring&) {}
    Wiring& operator=(const Wiring&) { return *this; }
    kribble::Ref<kribble::Button> containerButton;
    kribble::Ref<kribble::Button> playButton;
  };
  Wiring wiring_;
};

}  // namespace FernHollowSdk
