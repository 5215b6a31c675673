// FHCrosspromo: the video panel: plays a random cached promotion video of its type and opens the
// promoted app's store page when tapped.
#pragma once

#include <memory>
#include <string>

#include "engine/gfx/render_texture.hpp"
#include "engine/media/video_player.hpp"
#include "engine/ui/text.hpp"
#include "promo/promo_view.hpp"

namespace FernHollowSdk {

class FHCrosspromo final : public kribble::ComponentOf<FHCrosspromo, PromoView> {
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


 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void UnsubscribePlayer();

  // The player the handlers were added to, so that it gets them once however often the panel is set
  // up. A copied panel wires its own.
  struct PlayerWiring {
    PlayerWiring() = default;
    PlayerWiring(const PlayerWiring&) {}
    PlayerWiring& operator=(const PlayerWiring&) { return *this; }
    kribble::Ref<kribble::VideoPlayer> player;
    int preparedId = 0;
    int errorId = 0;
  };
  PlayerWiring wiring_;
};

}  // namespace FernHollowSdk
