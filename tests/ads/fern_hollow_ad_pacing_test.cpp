// Pacing of the ad manager's show operations on the game clock.
#include <vector>

#include "tests/ads/ad_fixture.hpp"

namespace kribble::testing {
namespace {

using FernHollowSdk::FernHollowAd;

using AdPacing = AdFixture;

// Start records -1000 as the time of the last show, hides the banner and requests one load. The
// log is compared whole and in order, so an extra line at start fails this test.
TEST_F(AdPacing, StartInitialisesTheSdkHidesTheBannerAndRequestsTheFirstLoad) {
  EXPECT_EQ(sdk->appKey(), "demo-app-key");
  EXPECT_EQ(sdk->integrationChecks(), 1);
  EXPECT_FALSE(banner->activeSelf());
  EXPECT_EQ(FernHollowAd::lastInterstitial(t.engine()), -1000.0f);
  EXPECT_EQ(FernHollowAd::Instance(t.engine()).get(), ad);
  EXPECT_EQ(t.log().Texts(),
            (std::vector<std::string>{"plix-script: plix versionkribble-engine 0.1",
                                      "plix-script: initialising the ad SDK", "Load Interstitial AD"}));
  for (const auto& e : t.log().entries) EXPECT_EQ(e.level, LogLevel::Info) << e.text;
  EXPECT_EQ(sdk->loadRequests(), 1);
  WaitReady();
  EXPECT_EQ(Count("plix-script: I got InterstitialAdReadyEvent"), 1);
}

TEST_F(AdPacing, FirstPacedRequestAfterStartPassesWhateverTheClockReads) {
  WaitReady();
  ad->ReloadTime = 999;
  // The case needs an early clock: at 0.5 s, 0.5 - (-1000) = 1000.5 exceeds 999, whereas a
  // last-show time of 0 would give 0.5 and a refusal.
  ASSERT_LT(Now(), 2.0f);
  ad->ShowInterstitialDirect();
  EXPECT_EQ(sdk->showRequests(), 1);
  EXPECT_EQ(FernHollowAd::lastInterstitial(t.engine()), Now());
}

// The interval must be exceeded, not just reached: with ReloadTime 3, an elapsed time of 3.0 is
// refused and 3.25 passes. A refused request leaves the recorded time alone, so asking too early
// does not push the next show back.
TEST_F(AdPacing, ExactlyReloadTimeAfterTheLastShowIsRefusedAndOneFrameLaterPasses) {
  ad->ReloadTime = 3;
  WaitReady();
  ad->ShowInterstitialDirect();
  const float shownAt = FernHollowAd::lastInterstitial(t.engine());
  t.Frames(1);
  CloseAndDeliver();
  WaitReady();
  ASSERT_TRUE(t.FramesUntil([&] { return Now() - shownAt >= 3.0f; }, 40));
  ASSERT_EQ(Now() - shownAt, 3.0f) << "quarter-second frames land on the interval exactly";
  ad->ShowInterstitialDirect();
  EXPECT_EQ(sdk->showRequests(), 1);
  EXPECT_EQ(FernHollowAd::lastInterstitial(t.engine()), shownAt);
  t.Frames(1);
  ad->ShowInterstitialDirect();
  EXPECT_EQ(sdk->showRequests(), 2);
  EXPECT_EQ(FernHollowAd::lastInterstitial(t.engine()), Now());
}

TEST_F(AdPacing, TimeWhileAnInterstitialIsOpenDoesNotCount) {
  ad->ReloadTime = 3;
  WaitReady();
  ad->ShowInterstitialDirect();
  const float shownAt = FernHollowAd::lastInterstitial(t.engine());
  t.Frames(1);  // opened: the clock stops
  ASSERT_EQ(t->clock().timeScale(), 0.0f);
  const double realBefore = t->clock().preciseUnscaledTime();
  t.Frames(40);  // ten real seconds with the ad open
  EXPECT_GT(t->clock().preciseUnscaledTime() - realBefore, 9.9);
  CloseAndDeliver();
  EXPECT_EQ(t->clock().timeScale(), 1.0f);
  WaitReady();
  // Guards the case itself: less than 3 s have gone by on the game clock, though about ten real
  // seconds have. Pacing on the unscaled clock would let the next request through.
  ASSERT_LT(Now() - shownAt, 3.0f);
  ad->ShowInterstitialDirect();
  EXPECT_EQ(sdk->showRequests(), 1) << "the open time must not have counted toward the interval";
}

TEST_F(AdPacing, ShowInterstitialDirectWithoutAReadyAdLoadsAtOnceAndWithinTheIntervalDoesNothing) {
  ad->ShowInterstitialDirect();  // still loading
  // Start's request and the one made by this call; the SDK counts a request even when it joins a
  // load under way.
  EXPECT_EQ(sdk->loadRequests(), 2);
  EXPECT_EQ(Count("Load Interstitial AD"), 2);
  EXPECT_EQ(sdk->showRequests(), 0);

  WaitReady();
  ad->ShowInterstitialDirect();
  t.Frames(1);
  CloseAndDeliver();
  WaitReady();
  const int loads = sdk->loadRequests();
  const size_t logLines = t.log().entries.size();
  ad->ShowInterstitialDirect();  // ready, but within the interval
  EXPECT_EQ(sdk->loadRequests(), loads);
  EXPECT_EQ(sdk->showRequests(), 1);
  EXPECT_EQ(t.log().entries.size(), logLines);
}

TEST_F(AdPacing, ShowInterstitialIfReadyWithinTheIntervalRunsTheActionAtOnceAndReturnsFalse) {
  WaitReady();
  // With the last show at this instant the elapsed time is 0, so the ready ad is held back and the
  // caller's action runs straight away.
  FernHollowAd::lastInterstitial(t.engine()) = Now();
  int runs = 0;
  EXPECT_FALSE(ad->ShowInterstitialIfReady([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(sdk->showRequests(), 0);

  FernHollowAd::lastInterstitial(t.engine()) = -1000;
  EXPECT_TRUE(ad->ShowInterstitialIfReady([&] { ++runs; }));
  EXPECT_EQ(runs, 1) << "a shown ad runs the action at its close, not now";
  EXPECT_EQ(FernHollowAd::lastInterstitial(t.engine()), Now());
}

TEST_F(AdPacing, ActionOperationsWithoutAReadyAdRunTheirActionAtOnceAndRequestNoLoad) {
  ASSERT_FALSE(sdk->IsInterstitialReady());
  int runs = 0;
  EXPECT_FALSE(ad->ShowInterstitialIfReady([&] { ++runs; }));
  ad->ShowInterstitialWithFunction([&] { ++runs; });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(t->timedCalls().pendingCount(), 0u);
  // Three seconds, well past the one-second delay that ShowInterstitial uses for its load.
  t.Frames(12);
  EXPECT_EQ(sdk->loadRequests(), 1) << "only start's load";
  EXPECT_EQ(FernHollowAd::lastInterstitial(t.engine()), -1000.0f);
}

// Each case shows an ad by one operation and then probes with ShowInterstitialDirect: if the
// operation recorded its time the probe is refused, otherwise it opens a second ad.
TEST_F(AdPacing, OnlyShowInterstitialWithFunctionRestartsTheInterval) {
  struct Case {
    const char* name;
    void (*show)(FernHollowAd&);
    bool restartsInterval;
  };
  const Case cases[] = {
      {"ShowInterstitialWithFunction", [](FernHollowAd& a) { a.ShowInterstitialWithFunction([] {}); }, true},
      {"ShowTriggeredAd", [](FernHollowAd& a) { a.ShowTriggeredAd(); }, false},
      {"ShowInterstitial", [](FernHollowAd& a) { a.ShowInterstitial([] {}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitReady();
    // A probe that passed has recorded its own time, so each case starts from a reset one.
    FernHollowAd::lastInterstitial(t.engine()) = -1000;
    const int shows = sdk->showRequests();
    c.show(*ad);
    ASSERT_EQ(sdk->showRequests(), shows + 1);
    t.Frames(1);
    CloseAndDeliver();
    WaitReady();
    ad->ShowInterstitialDirect();  // a paced request well within ReloadTime of that show
    EXPECT_EQ(sdk->showRequests(), c.restartsInterval ? shows + 1 : shows + 2);
    // The probe's ad must be closed before the next case, since the game clock stands still while
    // it is open.
    if (sdk->isOpen()) {
      t.Frames(1);
      CloseAndDeliver();
    }
  }
}

}  // namespace
}  // namespace kribble::testing
