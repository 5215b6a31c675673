// AdSdk: the ad-mediation SDK as the ad manager uses it: its operations and its interstitial events.
// Events are raised on the main thread in the frame's poll step, which is why the SDK is a poller.
#pragma once

#include <string>
#include <string_view>

#include "ads/sdk/ad_error.hpp"
#include "engine/core/backend_poller.hpp"
#include "engine/core/event.hpp"

namespace kribble {

class AdSdk : public BackendPoller {
 public:
  ~AdSdk() override = default;

  virtual void ValidateIntegration() = 0;
  virtual void Init(const std::string& appKey) = 0;
  // The outcome arrives as interstitialReady or interstitialLoadFailed.
  virtual void LoadInterstitial() = 0;
  // A loaded interstitial can be shown now.
  virtual bool IsInterstitialReady() const = 0;
  // The outcome arrives as interstitialOpened and interstitialShowSucceeded, or interstitialShowFailed.
  virtual void ShowInterstitial() = 0;
  virtual void OnApplicationPause(bool paused) = 0;

  // How a handler of these events that throws is named in the log.
  static constexpr std::string_view kEventHook = "SDK event handler";

  Event<> interstitialReady{kEventHook};
  Event<AdError> interstitialLoadFailed{kEventHook};
  Event<> interstitialShowSucceeded{kEventHook};
  Event<AdError> interstitialShowFailed{kEventHook};
  Event<> interstitialClicked{kEventHook};
  Event<> interstitialOpened{kEventHook};
  Event<> interstitialClosed{kEventHook};
  Event<bool> rewardedVideoAvailabilityChanged{kEventHook};
};

}  // namespace kribble
