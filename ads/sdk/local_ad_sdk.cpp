/*
 * Simulates an ad network with a few flags, a load timer and a queue of events. Requests change
 * the state at once, but their events wait in pending_ until Poll raises them, so a caller never
 * gets a handler call from inside its own request. A load becomes ready in Poll, a show uses it up
 * and opens the panel, and a scripted close ends it.
 */
#include "ads/sdk/local_ad_sdk.hpp"

#include <utility>

#include "engine/core/scene_object.hpp"

namespace kribble {

LocalAdSdk::LocalAdSdk(const GameClock& clock, double loadSeconds) : clock_(clock), loadSeconds_(loadSeconds) {}

void LocalAdSdk::Init(const std::string& appKey) {
  initialised_ = true;
  appKey_ = appKey;
}

void LocalAdSdk::LoadInterstitial() {
  ++loadRequests_;
  // A request while one is under way joins it: one outcome for both.
  if (loading_) return;
  loading_ = true;
  // Measured on the unscaled clock, so a load still finishes while the time scale is 0.
  loadDue_ = clock_.preciseUnscaledTime() + loadSeconds_;
}

// Setup failures are checked first and leave the scripted outcomes queued. A scripted entry may
// itself be empty, which makes the load succeed.
void LocalAdSdk::FinishLoad() {
  loading_ = false;
  std::optional<AdError> failure;
  if (!initialised_) {
    failure = AdError{kNotInitialised, "the ad SDK is not initialised"};
  } else if (appKey_.empty()) {
    failure = AdError{kEmptyAppKey, "the app key is empty"};
  } else if (!loadOutcomes_.empty()) {
    failure = std::move(loadOutcomes_.front());
    loadOutcomes_.pop_front();
  }
  ready_ = !failure;
  if (failure) {
    Queue([this, error = std::move(*failure)] { interstitialLoadFailed.Raise(error); });
  } else {
    Queue([this] { interstitialReady.Raise(); });
  }
}

void LocalAdSdk::ShowInterstitial() {
  ++showRequests_;
  // This failure returns before showOutcomes_ is read, so a scripted outcome is kept for a show
  // that has an interstitial ready.
  if (!IsInterstitialReady()) {
    Queue([this] { interstitialShowFailed.Raise(AdError{kNothingReady, "no interstitial is ready"}); });
    return;
  }
  std::optional<AdError> failure;
  if (!showOutcomes_.empty()) {
    failure = std::move(showOutcomes_.front());
    showOutcomes_.pop_front();
  }
  // Shown or not, a loaded interstitial is used up by a show.
  ready_ = false;
  if (failure) {
    Queue([this, error = std::move(*failure)] { interstitialShowFailed.Raise(error); });
    return;
  }
  open_ = true;
  ShowView(true);
  // Opened is queued ahead of succeeded, and the same poll delivers them in that order.
  Queue([this] { interstitialOpened.Raise(); });
  Queue([this] { interstitialShowSucceeded.Raise(); });
}

Status LocalAdSdk::CloseInterstitial() {
  if (!open_) return Error{"no interstitial is open"};
  open_ = false;
  ShowView(false);
  Queue([this] { interstitialClosed.Raise(); });
  return Status::Ok();
}

Status LocalAdSdk::ClickInterstitial() {
  if (!open_) return Error{"no interstitial is open"};
  Queue([this] { interstitialClicked.Raise(); });
  return Status::Ok();
}

void LocalAdSdk::RaiseRewardedAvailability(bool available) {
  Queue([this, available] { rewardedVideoAvailabilityChanged.Raise(available); });
}

void LocalAdSdk::SetInterstitialView(SceneObject* view) {
  view_ = Ref<SceneObject>(view);
  // Brings a panel set late into line with the current state, visible if an interstitial is
  // already open.
  ShowView(open_);
}

void LocalAdSdk::ShowView(bool visible) {
  SceneObject* view = view_.get();
  if (!view) return;
  if (visible) view->SetAsLastSibling();
  view->SetActive(visible);
}

void LocalAdSdk::Poll() {
  // Runs before the empty check so that the event of a load finished now goes out in this same
  // poll.
  if (loading_ && clock_.preciseUnscaledTime() >= loadDue_) FinishLoad();
  if (pending_.empty()) return;
  // Handlers may call back into the SDK (a close requests the next load); what they queue waits
  // for the next poll.
  delivering_.swap(pending_);
  for (auto& event : delivering_) event();
  // Must be empty before the next swap, or events already delivered would return to pending_ and
  // run again.
  delivering_.clear();
}

}  // namespace kribble
