/*
 * Drives interstitials through a cycle of load, show, close and reload. A show is a request to the
 * SDK; its outcome comes back later through the handlers subscribed on the first enable, which
 * switch the time scale, retry failed loads and run the stored action. MethodAction, openAction_
 * and showing_ together decide which action belongs to which close, while lastInterstitial, looked
 * up by engine, spaces the paced shows.
 */
#include "ads/fern_hollow_ad.hpp"

#include <cassert>
#include <string>
#include <utility>

#include "ads/sdk/ad_sdk.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/platform.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"

namespace FernHollowSdk {

namespace {
const char* TrueFalse(bool value) { return value ? "True" : "False"; }
}  // namespace

kribble::AdSdk& FernHollowAd::sdk() const {
  kribble::AdSdk* sdk = engine().Find<kribble::AdSdk>();
  assert(sdk && "FernHollowAd needs an AdSdk service (ProvideLocalSdks provides one)");
  return *sdk;
}

void FernHollowAd::Log(std::string text) const { engine().log().Info(std::move(text)); }

void FernHollowAd::OnCreate() {
  // The first component created takes the engine's slot; a later one leaves it alone while it is
  // filled.
  if (!Instance(engine())) Instance(engine()) = Ref<FernHollowAd>(this);
}

void FernHollowAd::OnEnable() {
  // Subscribing again on every enable would handle each event once more per enable (two retries
  // per failure, two loads per close), so the handlers are subscribed the first time only.
  if (subscribed_) return;
  subscribed_ = true;
  kribble::AdSdk& ads = sdk();
  ads.interstitialReady.Subscribe(*this, [this] { InterstitialAdReadyEvent(); });
  ads.interstitialLoadFailed.Subscribe(*this, [this](const kribble::AdError& e) { InterstitialAdLoadFailedEvent(e); });
  ads.interstitialShowSucceeded.Subscribe(*this, [this] { InterstitialAdShowSucceededEvent(); });
  ads.interstitialShowFailed.Subscribe(*this, [this](const kribble::AdError& e) { InterstitialAdShowFailedEvent(e); });
  ads.interstitialClicked.Subscribe(*this, [this] { InterstitialAdClickedEvent(); });
  ads.interstitialOpened.Subscribe(*this, [this] { InterstitialAdOpenedEvent(); });
  ads.interstitialClosed.Subscribe(*this, [this] { InterstitialAdClosedEvent(); });
  ads.rewardedVideoAvailabilityChanged.Subscribe(*this,
                                                 [this](const bool& v) { RewardedVideoAvailabilityChangedEvent(v); });
}

void FernHollowAd::OnStart() {
  std::string appKey;
  if (FernHollowSdkManager* manager = FernHollowSdkManager::Instance(engine()).get()) {
    appKey = manager->Settings.AndroidAppKey;
  } else {
    engine().log().Warning("plix-script: no promotion manager registered; the app key is empty");
  }
  kribble::AdSdk& ads = sdk();
  ads.ValidateIntegration();
  const kribble::Platform* platform = engine().Find<kribble::Platform>();
  Log("plix-script: plix version" + (platform ? platform->engineVersion : std::string()));
  Log("plix-script: initialising the ad SDK");
  // Init goes before the first load request: the local SDK fails a load that finishes while it is
  // still uninitialised.
  ads.Init(appKey);
  if (bannerImage) bannerImage->SetActive(false);
  // Far enough back for the first paced show to pass: at time 0 the gap is 1000, well over the
  // default ReloadTime of 40.
  lastInterstitial(engine()) = -1000;
  LoadInterstitialAd();
}

void FernHollowAd::OnPause(bool paused) {
  Log(std::string("plix-script: OnApplicationPause = ") + TrueFalse(paused));
  sdk().OnApplicationPause(paused);
}

void FernHollowAd::LoadInterstitialAd() {
  Log("Load Interstitial AD");
  sdk().LoadInterstitial();
}

void FernHollowAd::RequestShow() {
  showing_ = true;
  sdk().ShowInterstitial();
}

// The gap must be strictly greater. With ReloadTime 40 and a last show at 100, a request at 140 is
// refused and one at 140.5 passes.
bool FernHollowAd::PacingAllows(float now) const { return now - lastInterstitial(engine()) > static_cast<float>(ReloadTime); }

// Suppose A is on screen when B and then C are passed in. B moves A into openAction_ and takes
// MethodAction; C finds openAction_ filled and replaces B alone. The first close then runs A and
// the second runs C.
void FernHollowAd::ShowInterstitial(Action act) {
  // The open interstitial keeps the action it was shown with; the new one waits for the close after.
  if (showing_ && !openAction_) openAction_ = std::move(MethodAction);
  MethodAction = std::move(act);
  Log("Show Intrestitial Ad");
  if (sdk().IsInterstitialReady()) {
    RequestShow();
  } else {
    // The action stays stored while a load is requested a second later. The ready event only logs,
    // so the action waits for the close of whichever interstitial is shown next.
    CallLater(&FernHollowAd::LoadInterstitialAd, 1.0f);
  }
}

// Stores no action of its own, so an action already waiting in MethodAction runs when this
// interstitial closes.
void FernHollowAd::ShowInterstitialDirect() {
  if (!sdk().IsInterstitialReady()) {
    LoadInterstitialAd();
    return;
  }
  const float now = engine().clock().time();
  if (!PacingAllows(now)) return;
  RequestShow();
  // Pacing counts from the request, not from the SDK's later report of the outcome.
  lastInterstitial(engine()) = now;
}

// Returns true when a show was requested and f waits for the close. Otherwise f runs before the
// return, so the caller's flow goes on without an ad.
bool FernHollowAd::ShowInterstitialIfReady(Action f) {
  assert(f && "ShowInterstitialIfReady needs an action");
  if (sdk().IsInterstitialReady()) {
    const float now = engine().clock().time();
    if (PacingAllows(now)) {
      ShowInterstitial(std::move(f));
      lastInterstitial(engine()) = now;
      return true;
    }
  }
  if (f) f();
  return false;
}

// Skips the pacing check but still records the time, so a paced show soon afterwards is held back.
void FernHollowAd::ShowInterstitialWithFunction(Action f) {
  assert(f && "ShowInterstitialWithFunction needs an action");
  if (sdk().IsInterstitialReady()) {
    ShowInterstitial(std::move(f));
    lastInterstitial(engine()) = engine().clock().time();
  } else if (f) {
    f();
  }
}

// Neither checks nor records pacing, so it does not delay a later paced show. The null action
// means that its own close runs nothing.
void FernHollowAd::ShowTriggeredAd() {
  if (sdk().IsInterstitialReady()) ShowInterstitial(nullptr);
}

void FernHollowAd::InterstitialAdReadyEvent() { Log("plix-script: I got InterstitialAdReadyEvent"); }

void FernHollowAd::InterstitialAdLoadFailedEvent(const kribble::AdError& error) {
  engine().clock().SetTimeScale(1);
  Log("plix-script: I got InterstitialAdLoadFailedEvent, code: " + std::to_string(error.code) +
      ", description : " + error.description);
  // The delay keeps a load that fails repeatedly from being requested again at once; retries go on
  // at this spacing until one succeeds.
  CallLater(&FernHollowAd::LoadInterstitialAd, 1.0f);
}

void FernHollowAd::InterstitialAdShowSucceededEvent() { Log("plix-script: I got InterstitialAdShowSucceededEvent"); }

void FernHollowAd::InterstitialAdShowFailedEvent(const kribble::AdError& error) {
  engine().clock().SetTimeScale(1);
  Log("plix-script: I got InterstitialAdShowFailedEvent, code :  " + std::to_string(error.code) +
      ", description : " + error.description);
  // The stored action stays for the next close; one kept for this show was replaced by a later
  // ShowInterstitial, which wins.
  showing_ = false;
  openAction_.reset();
}

void FernHollowAd::InterstitialAdClickedEvent() { Log("plix-script: I got InterstitialAdClickedEvent"); }

void FernHollowAd::InterstitialAdOpenedEvent() {
  // Game time stands still from here until the close handler, or a load or show failure, sets the
  // scale back to 1.
  engine().clock().SetTimeScale(0);
  Log("plix-script: I got InterstitialAdOpenedEvent");
}

void FernHollowAd::InterstitialAdClosedEvent() {
  // Restored before the action runs, so that the action starts with game time moving.
  engine().clock().SetTimeScale(1);
  Log("plix-script: I got InterstitialAdClosedEvent");
  // Taken out before it runs, so that an action that shows another ad keeps its own new action.
  showing_ = false;
  // openAction_ can be set yet hold an empty function, when the ad on screen was shown without an
  // action. It still wins here, so nothing runs and the newer MethodAction is left for the close
  // after.
  Action action = openAction_ ? std::move(*openAction_) : std::exchange(MethodAction, nullptr);
  openAction_.reset();
  if (action) action();
  Log("heheheheheh");
  LoadInterstitialAd();
}

void FernHollowAd::RewardedVideoAvailabilityChangedEvent(bool available) {
  Log(std::string("plix-script: I got RewardedVideoAvailabilityChangedEvent, value = ") + TrueFalse(available));
}

}  // namespace FernHollowSdk
