// FernHollowAd: the ad manager: keeps one interstitial loaded, shows it with or without pacing,
// freezes game time while it is open and runs the caller's after-ad action when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ads/sdk/ad_error.hpp"
#include "engine/core/class_wide.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_object.hpp"

namespace kribble {
class AdSdk;
}

namespace FernHollowSdk {

using kribble::Ref;

class FernHollowAd final : public kribble::ComponentOf<FernHollowAd> {
 public:
  static constexpr const char* kTypeName = "FernHollowAd";
  using Action = std::function<void()>;

  FernHollowAd() = default;
  // A copy subscribes to the SDK on its own first enable.
  FernHollowAd(const FernHollowAd& other)
      : ComponentOf(other),
        MethodAction(other.MethodAction),
        bannerImage(other.bannerImage),
        ReloadTime(other.ReloadTime) {}

  static inline const kribble::ClassWide<Ref<FernHollowAd>> Instance;
  // Game-clock time of the last paced show; start sets it to -1000.
  static inline const kribble::ClassWide<float> lastInterstitial{0.0f};
  // Runs once, at the next close of an interstitial (whichever showed it), and is then cleared.
  Action MethodAction;
  Ref<kribble::SceneObject> bannerImage;
  int32_t ReloadTime = 40;

  void LoadInterstitialAd();
  void ShowInterstitial(Action act);
  void ShowInterstitialDirect();
  bool ShowInterstitialIfReady(Action f);
  void ShowInterstitialWithFunction(Action f);
  void ShowTriggeredAd();

  // Handlers of the SDK's events.
  void InterstitialAdReadyEvent();
  void InterstitialAdLoadFailedEvent(const kribble::AdError& error);
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdShowFailedEvent(const kribble::AdError& error);
  void InterstitialAdClickedEvent();
  void InterstitialAdOpenedEvent();
  void InterstitialAdClosedEvent();
  void RewardedVideoAvailabilityChangedEvent(bool available);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnPause(bool paused) override;

 private:
  kribble::AdSdk& sdk() const;
  void Log(std::string text) const;
  // now - lastInterstitial > ReloadTime, on the game clock.
  bool PacingAllows(float now) const;
  // Asks the SDK to show the loaded interstitial; it counts as showing until its close or failure.
  void RequestShow();

  bool subscribed_ = false;
  bool showing_ = false;
  // The action of the showing interstitial, set aside when ShowInterstitial stores a new one while
  // it is on screen, so that the new one runs at the close after.
  std::optional<Action> openAction_;
};

}  // namespace FernHollowSdk
