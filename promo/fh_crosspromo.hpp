// FHCrosspromo: the video panel: plays a random cached promotion video of its type and opens the
// promoted app's store page when tapped.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/gfx/render_texture.hpp"
#include "engine/media/video_player.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

class FHCrosspromo final : public kribble::ComponentOf<FHCrosspromo> {
 public:
  static constexpr const char* kTypeName = "FHCrosspromo";

  kribble::Ref<kribble::VideoPlayer> _videoPlayer;
  kribble::Ref<kribble::SceneObject> _videoPlayerObject;
  kribble::Ref<kribble::Text> _gameName;
  kribble::Ref<kribble::Button> _containerButton;
  kribble::Ref<kribble::RawImage> _videoContent;
  std::shared_ptr<kribble::RenderTexture> _renderTexture;
  kribble::Ref<kribble::SceneObject> _container;
  kribble::Ref<kribble::Button> _playButton;
  std::string CrosspromoType;
  std::shared_ptr<FHCrossPromoAsset> _currentCrossPromoAsset;
  bool DidLoad = false;
  int CurrentVideoIndex = -1;
  // Scheme and host of the Android store.
  std::string PlayStoreHost;
  std::string PlayStoreUrl() const;

  void CrossPromoDataAarrived();
  // A catalogue position among the cached videos of this panel's type, other than the one shown
  // last when there is another; -1 when there is none.
  int GiveMeCrossPromoVideoIndex();
  void SetUpCrosspromo();
  void LoadVideo();
  void OnVideoPrepared(kribble::VideoPlayer& source);
  void OnErrorReceived(kribble::VideoPlayer& source, const std::string& message);
  void CleanTexture();
  void Play();
  void OnClickEvent();
  kribble::Routine PlayNextVideo();
  kribble::Routine LoadNextVideo();

  void RemapRefs(const kribble::RefRemap& remap) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SelectAndSetUp();
  void UnsubscribePlayer();

  // What the handlers were added to, so that each gets them once however often the panel is set up.
  // A copied panel wires its own buttons and player.
  struct Wiring {
    Wiring() = default;
    Wiring(const Wiring&) {}
    Wiring& operator=(const Wiring&) { return *this; }
    kribble::Ref<kribble::Button> containerButton;
    kribble::Ref<kribble::Button> playButton;
    kribble::Ref<kribble::VideoPlayer> player;
    int preparedId = 0;
    int errorId = 0;
  };
  Wiring wiring_;
};

}  // namespace FernHollowSdk
