// LocalAdSdk: the ad SDK Kribble ships on machines without an ad network: loads take a fixed time
// of the unscaled clock, outcomes can be scripted, and the open interstitial is a panel of the scene.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ads/sdk/ad_sdk.hpp"
#include "engine/core/game_clock.hpp"
#include "engine/core/object.hpp"
#include "engine/core/result.hpp"

namespace kribble {

class SceneObject;

class LocalAdSdk final : public AdSdk {
 public:
  static constexpr double kDefaultLoadSeconds = 0.5;
  // Codes of the failures this SDK reports by itself (scripted failures carry their own).
  static constexpr int kNotInitialised = 1001;
  static constexpr int kEmptyAppKey = 1002;
  static constexpr int kNothingReady = 1003;

  explicit LocalAdSdk(const GameClock& clock, double loadSeconds = kDefaultLoadSeconds);

  void ValidateIntegration() override { ++integrationChecks_; }
  void Init(const std::string& appKey) override;
  void LoadInterstitial() override;
  bool IsInterstitialReady() const override { return ready_ && !open_; }
  void ShowInterstitial() override;
  void OnApplicationPause(bool paused) override { lastPause_ = paused; }
  void Poll() override;

  // Scripting. Outcomes queue up, one per load or show; with none queued a load or show succeeds.
  void QueueLoadOutcome(std::optional<AdError> failure) { loadOutcomes_.push_back(std::move(failure)); }
  void QueueShowOutcome(std::optional<AdError> failure) { showOutcomes_.push_back(std::move(failure)); }
  Status CloseInterstitial();
  Status ClickInterstitial();
  void RaiseRewardedAvailability(bool available);
  // The full-screen panel shown while an interstitial is open; hidden otherwise.
  void SetInterstitialView(SceneObject* view);

  bool isInitialised() const { return initialised_; }
  const std::string& appKey() const { return appKey_; }
  bool isLoading() const { return loading_; }
  bool isOpen() const { return open_; }
  int integrationChecks() const { return integrationChecks_; }
  int loadRequests() const { return loadRequests_; }
  int showRequests() const { return showRequests_; }
  std::optional<bool> lastPause() const { return lastPause_; }

 private:
  void Queue(std::function<void()> event) { pending_.push_back(std::move(event)); }
  void FinishLoad();
  void ShowView(bool visible);

  const GameClock& clock_;
  double loadSeconds_;
  bool initialised_ = false;
  std::string appKey_;
  bool loading_ = false;
  double loadDue_ = 0;
  bool ready_ = false;
  bool open_ = false;
  int integrationChecks_ = 0;
  int loadRequests_ = 0;
  int showRequests_ = 0;
  std::optional<bool> lastPause_;
  std::deque<std::optional<AdError>> loadOutcomes_;
  std::deque<std::optional<AdError>> showOutcomes_;
  // Events wait here for the next poll step; delivering_ is reused so that polling allocates nothing.
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> delivering_;
  Ref<SceneObject> view_;
};

}  // namespace kribble
