// The ad manager's handling of SDK events: log lines, time scale, after-ad actions, retries.
#include <vector>

#include "tests/ads/ad_fixture.hpp"

namespace kribble::testing {
namespace {

using FernHollowSdk::FernHollowAd;

// The tests drive the ad manager and then run frames, because the SDK's events reach its handlers
// during a frame and not at the call. Frames last a quarter of a second here, so a load of 0.5 s
// takes two of them. Loads and shows succeed unless a failure was queued on the SDK; the checks
// read the log, the clock, the request counters and the stored action.
class AdEvents : public AdFixture {
 protected:
  // Waits for a ready interstitial, shows it unpaced through ShowInterstitialDirect and closes it.
  void ShowDirectAndClose() {
    WaitReady();
    // Puts the last recorded show far in the past so that pacing cannot refuse the request; a
    // refused one would leave nothing open for the close below.
    FernHollowAd::lastInterstitial(t.engine()) = -1000;
    ad->ShowInterstitialDirect();
    t.Frames(1);
    CloseAndDeliver();
  }
};

TEST_F(AdEvents, AnOpenInterstitialFreezesTheClockAndItsCloseRunsTheActionThenLoadsTheNext) {
  WaitReady();
  std::vector<std::string> seen;
  ad->ShowInterstitial([&] { t->log().Info("action ran"); });
  t.Frames(1);
  EXPECT_EQ(t->clock().timeScale(), 0.0f);
  const float frozenAt = Now();
  t.Frames(4);
  EXPECT_EQ(Now(), frozenAt);
  // Drops the lines written up to the opening, so the list below holds just the close sequence:
  // event line, action, the manager's own line, then the next load request.
  t.log().Clear();
  CloseAndDeliver();
  EXPECT_EQ(t->clock().timeScale(), 1.0f);
  EXPECT_EQ(t.log().Texts(), (std::vector<std::string>{"plix-script: I got InterstitialAdClosedEvent", "action ran",
                                                       "heheheheheh", "Load Interstitial AD"}));
  EXPECT_TRUE(sdk->isLoading());
}

TEST_F(AdEvents, OpeningLogsOpenedThenShowSucceeded) {
  WaitReady();
  t.log().Clear();
  ad->ShowTriggeredAd();
  EXPECT_EQ(t.log().Texts(), std::vector<std::string>{"Show Intrestitial Ad"});
  t.Frames(1);
  EXPECT_EQ(t.log().Texts(),
            (std::vector<std::string>{"Show Intrestitial Ad", "plix-script: I got InterstitialAdOpenedEvent",
                                      "plix-script: I got InterstitialAdShowSucceededEvent"}));
}

TEST_F(AdEvents, TheActionRunsOnceAndNotAtTheCloseOfALaterDirectAd) {
  WaitReady();
  int runs = 0;
  ad->ShowInterstitial([&] { ++runs; });
  t.Frames(1);
  CloseAndDeliver();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(ad->MethodAction);

  WaitReady();
  // Pacing lets this through because ShowInterstitial leaves the last-show time at the -1000 set
  // by start.
  ad->ShowInterstitialDirect();
  t.Frames(1);
  CloseAndDeliver();
  EXPECT_EQ(runs, 1) << "a stale action ran again at the close of another interstitial";
}

TEST_F(AdEvents, AnActionStoredWhileAnInterstitialIsOpenRunsAtTheCloseAfterTheOpenOnes) {
  WaitReady();
  std::vector<std::string> ran;
  ad->ShowInterstitial([&] { ran.push_back("first"); });
  t.Frames(1);
  ASSERT_TRUE(sdk->isOpen());
  // This call only stores its action. The first one already belongs to the open interstitial, so
  // the close runs "first" and leaves "second" in MethodAction.
  ad->ShowInterstitial([&] { ran.push_back("second"); });  // nothing is ready while one is open
  CloseAndDeliver();
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  EXPECT_TRUE(ad->MethodAction) << "the action stored while the first was open was lost";

  ShowDirectAndClose();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(ad->MethodAction);
}

TEST_F(AdEvents, AnActionStoredWithoutAReadyAdRunsOnceAtTheNextClose) {
  int runs = 0;
  ad->ShowInterstitial([&] { ++runs; });  // start's load is still under way
  WaitReady();
  EXPECT_EQ(runs, 0);
  ad->ShowInterstitialDirect();
  t.Frames(1);
  CloseAndDeliver();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(ad->MethodAction);

  ShowDirectAndClose();
  EXPECT_EQ(runs, 1) << "the action ran again at a later close";
}

TEST_F(AdEvents, AnActionStoredWithoutAReadyAdIsNotRunNowAndOneLoadFollowsASecondLater) {
  int runs = 0;
  ad->ShowInterstitial([&] { ++runs; });  // start's load is still under way
  EXPECT_TRUE(ad->MethodAction);
  EXPECT_EQ(runs, 0);
  t.Frames(2);  // start's load finishes
  const int loads = sdk->loadRequests();
  t.Frames(1);  // 0.75 s after the call
  EXPECT_EQ(sdk->loadRequests(), loads);
  t.Frames(1);  // 1.0 s
  EXPECT_EQ(sdk->loadRequests(), loads + 1);
  t.Frames(8);
  EXPECT_EQ(sdk->loadRequests(), loads + 1);
  EXPECT_EQ(runs, 0);
}

TEST_F(AdEvents, AfterShowTriggeredAdNothingRunsAtTheClose) {
  WaitReady();
  ad->MethodAction = [&] { ADD_FAILURE() << "the earlier action ran"; };
  ad->ShowTriggeredAd();
  // With an ad ready, ShowTriggeredAd clears the stored action at the call, before any event; the
  // close handler still writes its line and finds no action to run.
  EXPECT_FALSE(ad->MethodAction);
  t.Frames(1);
  CloseAndDeliver();
  EXPECT_EQ(Count("heheheheheh"), 1);
}

TEST_F(AdEvents, ShowTriggeredAdWithoutAReadyAdKeepsTheAction) {
  int runs = 0;
  ad->MethodAction = [&] { ++runs; };
  ad->ShowTriggeredAd();
  EXPECT_TRUE(ad->MethodAction);
  EXPECT_EQ(Count("Show Intrestitial Ad"), 0);
  EXPECT_EQ(t->timedCalls().pendingCount(), 0u);
}

TEST_F(AdEvents, EveryLoadFailureLeadsToExactlyOneLoadASecondLater) {
  t.Frames(2);  // the first load (queued before any failure) succeeds
  ASSERT_TRUE(sdk->IsInterstitialReady());
  // A load takes its outcome as it finishes, so start's load must be done first or it would use up
  // one of these failures.
  for (int i = 0; i < 3; ++i) sdk->QueueLoadOutcome(AdError{509, "No fill"});
  ad->LoadInterstitialAd();
  // Each failure is reported 0.5 s after its load and retried 1 s after that.
  std::vector<int> loadsAt;
  for (int frame = 0; frame < 28; ++frame) {
    t.Frames(1);
    loadsAt.push_back(sdk->loadRequests());
  }
  EXPECT_EQ(Count("plix-script: I got InterstitialAdLoadFailedEvent, code: 509, description : No fill"), 3);
  // Start's load and the explicit one, plus one retry for each of the three failures. The last
  // retry finds no outcome queued and succeeds, giving the second ready event.
  EXPECT_EQ(sdk->loadRequests(), 2 + 3);
  EXPECT_EQ(Count("plix-script: I got InterstitialAdReadyEvent"), 2);
  // Failures in frames 1, 7 and 13 of the loop; each retry comes 4 frames (1 s) later.
  const std::pair<int, int> expected[] = {{0, 2}, {4, 2}, {5, 3}, {10, 3}, {11, 4}, {16, 4}, {17, 5}, {27, 5}};
  // The pairs stand on both sides of each retry: the count is still 2 after frame 4 and 3 after
  // frame 5, and it stays at 5 through frame 27.
  for (auto [frame, loads] : expected) EXPECT_EQ(loadsAt[frame], loads) << "after loop frame " << frame;
}

TEST_F(AdEvents, ALoadFailureSetsTheTimeScaleBackToOne) {
  t->clock().SetTimeScale(0);
  // Start's load is still under way, so the request below joins it and one failure is reported.
  // Loads run on the unscaled clock, so the stopped game clock does not hold them up.
  sdk->QueueLoadOutcome(AdError{7, ""});
  ad->LoadInterstitialAd();
  t.Frames(3);
  EXPECT_EQ(Count("plix-script: I got InterstitialAdLoadFailedEvent, code: 7, description : "), 1);
  EXPECT_EQ(t->clock().timeScale(), 1.0f);
}

TEST_F(AdEvents, AShowFailureLeavesTheClockRunningKeepsTheActionAndLoadsNothing) {
  WaitReady();
  sdk->QueueShowOutcome(AdError{520, "Show failed"});
  int runs = 0;
  ASSERT_TRUE(ad->ShowInterstitialIfReady([&] { ++runs; }));
  // Read after the call, so it holds the time of this show; the check further down proves that a
  // failure does not give the interval back.
  const float recorded = FernHollowAd::lastInterstitial(t.engine());
  const int loads = sdk->loadRequests();
  t.Frames(1);
  EXPECT_EQ(Count("plix-script: I got InterstitialAdShowFailedEvent, code :  520, description : Show failed"), 1);
  EXPECT_EQ(t->clock().timeScale(), 1.0f);
  // Two seconds is twice the delay of a load retry, so a retry after a failed show would be seen
  // here.
  t.Frames(8);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(sdk->loadRequests(), loads);
  EXPECT_EQ(FernHollowAd::lastInterstitial(t.engine()), recorded);
  EXPECT_FALSE(sdk->IsInterstitialReady());

  EXPECT_TRUE(ad->MethodAction) << "the failed show cleared the stored action";

  // Loading starts again when a show operation finds nothing ready; the failed show's action
  // runs at that later interstitial's close, once.
  ad->ShowInterstitialDirect();
  EXPECT_EQ(sdk->loadRequests(), loads + 1);
  ShowDirectAndClose();
  EXPECT_EQ(runs, 1);
  ShowDirectAndClose();
  EXPECT_EQ(runs, 1);
}

TEST_F(AdEvents, ClickRewardedAndPauseWriteTheirLines) {
  WaitReady();
  ad->ShowInterstitialDirect();
  t.Frames(1);
  ASSERT_TRUE(sdk->ClickInterstitial().ok());
  sdk->RaiseRewardedAvailability(true);
  sdk->RaiseRewardedAvailability(false);
  // The click and both rewarded events are already raised, yet clearing here loses none of their
  // lines: they are written when the next frame delivers the events. The pause lines come at the
  // call, with no frame between.
  t.log().Clear();
  t.Frames(1);
  t->SetApplicationPaused(true);
  t->SetApplicationPaused(false);
  EXPECT_EQ(t.log().Texts(), (std::vector<std::string>{
                                 "plix-script: I got InterstitialAdClickedEvent",
                                 "plix-script: I got RewardedVideoAvailabilityChangedEvent, value = True",
                                 "plix-script: I got RewardedVideoAvailabilityChangedEvent, value = False",
                                 "plix-script: OnApplicationPause = True",
                                 "plix-script: OnApplicationPause = False",
                             }));
  EXPECT_EQ(sdk->lastPause(), false);
}

TEST_F(AdEvents, EnablingAgainDoesNotHandleEventsTwice) {
  ad->SetEnabled(false);
  ad->SetEnabled(true);
  // Start's load takes this outcome. Handlers subscribed twice would log the failure twice and
  // leave two retries pending instead of one.
  sdk->QueueLoadOutcome(AdError{1, "x"});
  t.Frames(2);
  EXPECT_EQ(Count("plix-script: I got InterstitialAdLoadFailedEvent, code: 1, description : x"), 1);
  EXPECT_EQ(t->timedCalls().pendingCount(), 1u);
}

TEST_F(AdEvents, ADestroyedManagerHearsNothingMore) {
  t->Destroy(ad->object());
  // Three frames are 0.75 s, enough for start's load to finish with the manager gone.
  t.Frames(3);
  EXPECT_EQ(Count("plix-script: I got InterstitialAdReadyEvent"), 0);
  EXPECT_FALSE(FernHollowAd::Instance(t.engine()));
}

}  // namespace
}  // namespace kribble::testing
