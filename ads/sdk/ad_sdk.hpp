// AdSdk: the ad-mediation SDK as the ad manager uses it: its operations and its interstitial events.
// Events are raised on the main thread in the frame's poll step, which is why the SDK is a poller.
#pragma once

#include <string>

#include "ads/sdk/ad_error.hpp"
#include "ads/sdk/sdk_event.hpp"
#include "engine/core/backend_poller.hpp"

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

  SdkEvent<> interstitialReady;
  SdkEvent<AdError> interstitialLoadFailed;
  SdkEvent<> interstitialShowSucceeded;
  SdkEvent<AdError> interstitialShowFailed;
  SdkEvent<> interstitialClicked;
  SdkEvent<> interstitialOpened;
  SdkEvent<> interstitialClosed;
  SdkEvent<bool> rewardedVideoAvailabilityChanged;
};

}  // namespace kribble
