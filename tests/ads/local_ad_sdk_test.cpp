// The local ad SDK: its timing, its scripted outcomes and the script lines that steer it.
#include "ads/sdk/local_ad_sdk.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/sdk/ad_script.hpp"
#include "engine/core/engine.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {
namespace {

// Writes each SDK event down as one short text, in the order of delivery, so that tests can
// compare a whole history at once. The handlers capture this, so a Recorder has to stay at its
// address while its SDK can still raise events.
struct Recorder {
  std::vector<std::string> events;
  void Attach(AdSdk& sdk, const Object& owner) {
    sdk.interstitialReady.Subscribe(owner, [this] { events.push_back("ready"); });
    sdk.interstitialLoadFailed.Subscribe(owner, [this](const AdError& e) {
      events.push_back("load-failed " + std::to_string(e.code) + " " + e.description);
    });
    sdk.interstitialShowSucceeded.Subscribe(owner, [this] { events.push_back("show-succeeded"); });
    sdk.interstitialShowFailed.Subscribe(owner, [this](const AdError& e) {
      events.push_back("show-failed " + std::to_string(e.code) + " " + e.description);
    });
    sdk.interstitialClicked.Subscribe(owner, [this] { events.push_back("clicked"); });
    sdk.interstitialOpened.Subscribe(owner, [this] { events.push_back("opened"); });
    sdk.interstitialClosed.Subscribe(owner, [this] { events.push_back("closed"); });
    sdk.rewardedVideoAvailabilityChanged.Subscribe(
        owner, [this](const bool& v) { events.push_back(std::string("rewarded ") + (v ? "true" : "false")); });
  }
};

class LocalAdSdkTest : public ::testing::Test {
 protected:
  // The engine owns the SDK; the cast keeps the concrete type, which the scripted outcomes and
  // counters need. This initialiser uses t, so t has to stay declared before sdk.
  LocalAdSdkTest() : sdk(static_cast<LocalAdSdk&>(t->Provide<AdSdk>(std::make_unique<LocalAdSdk>(t->clock())))) {
    t.Build([this](Engine& e) { owner = &e.CreateObject("owner"); });
    recorder.Attach(sdk, *owner);
    sdk.Init("key");
  }
  TestEngine t;  // 1/60 s frames
  LocalAdSdk& sdk;
  SceneObject* owner = nullptr;
  Recorder recorder;
};

TEST_F(LocalAdSdkTest, LoadingTakesHalfASecondOfTheUnscaledClock) {
  t->clock().SetTimeScale(0);
  sdk.LoadInterstitial();
  // 29 frames of 1/60 s make about 0.483 s, just short of the half second. The 30th should reach
  // it, and up to three are allowed because 1/60 is not exact in floating point.
  t.Frames(29);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_FALSE(sdk.IsInterstitialReady());
  ASSERT_TRUE(t.FramesUntil([&] { return !recorder.events.empty(); }, 3));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"ready"});
  EXPECT_TRUE(sdk.IsInterstitialReady());
}

TEST_F(LocalAdSdkTest, ScriptedOutcomesApplyOneEachInTurnThenLoadsAndShowsSucceed) {
  ASSERT_TRUE(RunAdScript(sdk, "next-load fail 509 No fill today").ok());
  ASSERT_TRUE(RunAdScript(sdk, "next-load ok").ok());
  ASSERT_TRUE(RunAdScript(sdk, "next-show fail 520 Player broke").ok());
  for (int i = 0; i < 3; ++i) {
    // The three loads take the scripted failure, the scripted success and then, with nothing left
    // queued, the default success. 31 frames outlast one load.
    sdk.LoadInterstitial();
    t.Frames(31);
  }
  sdk.ShowInterstitial();
  t.Frames(1);
  // The failed show used up the loaded ad, so the next show needs a load of its own.
  sdk.LoadInterstitial();
  t.Frames(31);
  sdk.ShowInterstitial();
  // State changes at the call, ahead of the events: the ad counts as open, and later as closed,
  // before the final frame has run.
  EXPECT_TRUE(sdk.isOpen());
  EXPECT_FALSE(sdk.IsInterstitialReady());
  ASSERT_TRUE(RunAdScript(sdk, "click").ok());
  ASSERT_TRUE(RunAdScript(sdk, "close").ok());
  EXPECT_FALSE(sdk.isOpen());
  ASSERT_TRUE(RunAdScript(sdk, "rewarded true").ok());
  t.Frames(1);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"load-failed 509 No fill today", "ready", "ready", "show-failed 520 Player broke",
                                      "ready", "opened", "show-succeeded", "clicked", "closed", "rewarded true"}));
}

TEST_F(LocalAdSdkTest, RefusesWhatCannotHappen) {
  EXPECT_FALSE(sdk.CloseInterstitial().ok());
  EXPECT_FALSE(sdk.ClickInterstitial().ok());
  // Close and click answer with a failed Status, but a show that cannot happen is reported through
  // the show-failed event.
  sdk.ShowInterstitial();  // nothing loaded
  LocalAdSdk fresh(t->clock(), 0);
  Recorder freshRecorder;
  freshRecorder.Attach(fresh, *owner);
  fresh.LoadInterstitial();  // not initialised
  // This SDK was not handed to the engine, so the test polls it by hand to have its events
  // delivered.
  fresh.Poll();
  fresh.Init("");
  fresh.LoadInterstitial();
  fresh.Poll();
  t.Frames(1);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"show-failed 1003 no interstitial is ready"});
  EXPECT_EQ(freshRecorder.events, (std::vector<std::string>{"load-failed 1001 the ad SDK is not initialised",
                                                            "load-failed 1002 the app key is empty"}));
}

TEST_F(LocalAdSdkTest, ALoadRequestedWhileOneIsUnderWayJoinsIt) {
  sdk.LoadInterstitial();
  t.Frames(10);
  sdk.LoadInterstitial();
  // The first load ends near frame 30 and this reaches frame 35. Had the second request restarted
  // the wait, the end would be near frame 40 and no event would be here yet.
  t.Frames(25);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"ready"});
  EXPECT_EQ(sdk.loadRequests(), 2);
}

TEST_F(LocalAdSdkTest, TheViewIsShownOnlyWhileAnInterstitialIsOpen) {
  SceneObject& view = t->CreateObject("view");
  sdk.SetInterstitialView(&view);
  EXPECT_FALSE(view.activeSelf());
  sdk.LoadInterstitial();
  t.Frames(31);
  sdk.ShowInterstitial();
  // The view follows the show and close calls directly, with no frame between.
  EXPECT_TRUE(view.activeSelf());
  ASSERT_TRUE(sdk.CloseInterstitial().ok());
  EXPECT_FALSE(view.activeSelf());
}

TEST_F(LocalAdSdkTest, BadScriptLinesAreRefusedWithAReason) {
  // The reason is a fragment searched for in the error text, so the wording around it may vary.
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"", "needs next-load"},
      {"reload", "unknown ad command \"reload\""},
      {"next-load", "needs ok or fail"},
      {"next-load maybe", "needs ok or fail"},
      {"next-load ok now", "takes nothing more"},
      {"next-show fail", "the error code must be an integer"},
      {"next-show fail x12 broken", "the error code must be an integer, not \"x12\""},
      {"close now", "takes nothing more"},
      {"close", "no interstitial is open"},
      {"click", "no interstitial is open"},
      {"rewarded", "must be true or false"},
      {"rewarded True", "must be true or false, not \"True\""},
      {"rewarded true false", "takes one word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Status status = RunAdScript(sdk, c.line);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().find(c.reason), std::string::npos) << status.error();
  }
  // Longer than a load, so one started by a refused line would show up.
  t.Frames(40);
  EXPECT_TRUE(recorder.events.empty()) << "a refused line must change nothing";
}

TEST_F(LocalAdSdkTest, AFailureWithoutDescriptionHasAnEmptyOne) {
  ASSERT_TRUE(RunAdScript(sdk, "next-load fail -3").ok());
  sdk.LoadInterstitial();
  t.Frames(31);
  // A negative code is accepted, and the blank at the end is the recorder's separator before the
  // empty description.
  EXPECT_EQ(recorder.events, std::vector<std::string>{"load-failed -3 "});
}

}  // namespace
}  // namespace kribble::testing
