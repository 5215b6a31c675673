// The connectivity monitor: its schedule, the shared tester, the desktop check with reachability and
// ping, and the Android query through the Java bridge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/fake_java_bridge.hpp"
#include "engine/platform/recording_platform.hpp"
#include "net/connection_tester.hpp"
#include "net/internet_checking_manager.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {
namespace {

// Steps the connectivity monitor and its tester through frames on a recording platform and judges
// them by the flag, the log lines and the recorded pings. NetOptions chooses what the platform
// answers, and NetWorld builds an engine with monitors on it and gathers the events. On the
// desktop path reachability is read first and a ping is then polled, while on Android a fake Java
// bridge gives the answers that AndroidSetup prepared. The first check runs in the first frame, so
// a test sets the flag or alters a setup before calling Frames.
struct NetOptions {
  Reachability reachability = Reachability::ViaLocalAreaNetwork;
  bool pingsAnswer = true;
  PlatformId id = PlatformId::Other;
  std::unique_ptr<JavaBridge> java;
};

// A scene with one or more monitors on the recording platform.
class NetWorld {
 public:
  explicit NetWorld(NetOptions options = {}, int monitors = 1) {
    RecordingPlatformOptions platform;
    // The handler keeps this object's address, so a NetWorld has to stay where it was constructed.
    platform.onEvent = [this](const PlatformEvent& e) { events.push_back(e); };
    platform.reachability = options.reachability;
    platform.pingsAnswer = options.pingsAnswer;
    platform.id = options.id;
    platform.java = std::move(options.java);
    // The platform is provided before Build creates the monitors. The call also fills control,
    // through which a test can change the answers once the engine has the platform.
    t.engine().Provide(MakeRecordingPlatform(std::move(platform), &control));
    t.Build([&](Engine& e) {
      for (int i = 0; i < monitors; ++i) {
        auto& monitor = e.CreateObject("Monitor" + std::to_string(i)).AddComponent<InternetCheckingManager>();
        monitor.pingHost = "127.0.0.1";
        // The parameter monitors hides the member of the same name, hence this->. The pointers do
        // not own: with two monitors the second is destroyed in the first frame, and its pointer
        // must not be used after that.
        this->monitors.push_back(&monitor);
      }
    });
  }
  bool flag() { return InternetCheckingManager::Instance(t.engine())->isInternetAvilable; }
  // Compares whole lines, so "CheckInternet" counts the checks started and not the longer lines
  // that begin with the same word.
  size_t Count(const std::string& line) {
    size_t n = 0;
    for (const auto& e : t.log().entries) n += e.text == line ? 1 : 0;
    return n;
  }
  size_t Pings() {
    size_t n = 0;
    for (const auto& e : events) n += e.name == "ping" ? 1 : 0;
    return n;
  }

  TestEngine t;
  std::vector<PlatformEvent> events;
  std::shared_ptr<RecordingPlatformControl> control;
  std::vector<InternetCheckingManager*> monitors;
};

TEST(Connectivity, TheFlagStartsFalseAndAReachableNetworkWithAnAnsweringHostMakesItTrue) {
  NetWorld world;
  EXPECT_FALSE(world.flag());
  world.t.Frames(1);
  EXPECT_TRUE(world.flag());
  // The full log in order: reachability is reported before the ping goes out, and the result comes
  // last.
  const std::vector<std::string> expected = {"CheckInternet", "CheckInternet: default connection testing.",
                                             "CheckInternet: ReachableViaLocalAreaNetwork", "CheckInternet: ping ip: 127.0.0.1",
                                             "CheckInternet: internet available"};
  EXPECT_EQ(world.t.log().Texts(), expected);
  ASSERT_EQ(world.Pings(), 1u);
  EXPECT_EQ(world.events[0].Field("host"), "127.0.0.1");
}

TEST(Connectivity, WithoutANetworkTheFlagTurnsFalseInTheSameFrameAndNoPingIsSent) {
  NetWorld world({.reachability = Reachability::ViaCarrierDataNetwork});
  world.t.Frames(1);
  ASSERT_TRUE(world.flag());
  world.control->SetReachability(Reachability::NotReachable);
  // Sixty frames of 1/6 s add 10 s to the first frame's 1/60 s, enough for the second check and
  // too little for a third.
  world.t.time().SetStep(10.0 / 60.0);
  world.t.Frames(60);  // to the next check at 10 s
  EXPECT_EQ(world.Count("CheckInternet: ReachableViaCarrierDataNetwork"), 1u);
  EXPECT_EQ(world.Count("CheckInternet: NotReachable"), 1u);
  EXPECT_EQ(world.Count("CheckInternet: internet not available"), 1u);
  EXPECT_FALSE(world.flag());
  EXPECT_EQ(world.Pings(), 1u);
}

TEST(Connectivity, AHostThatDoesNotAnswerLeavesTheFlagTrueUntilTheWaitRunsOut) {
  NetWorld world({.pingsAnswer = false});
  world.t.Frames(1);
  // The flag is already true while the ping is unanswered, because a usable network counts until
  // the wait runs out.
  EXPECT_TRUE(world.flag());
  // Each poll waits 0.05 s (three frames of 1/60 s) but counts one frame: 5 s of count take 15 s.
  EXPECT_TRUE(world.t.FramesUntil([&] { return world.t->clock().time() >= 14.9f; }, 2000));
  EXPECT_EQ(world.Count("CheckInternet: internet unavailable"), 0u);
  EXPECT_TRUE(world.flag());
  EXPECT_TRUE(world.t.FramesUntil([&] { return world.Count("CheckInternet: internet unavailable") == 1; }, 60));
  // At 1/60 per poll the count needs 300 polls to reach 5, and 300 polls of 0.05 s are 15 s. The
  // report must therefore fall between 14.9 and 15.2 s.
  EXPECT_LT(world.t->clock().time(), 15.2f);
  EXPECT_FALSE(world.flag());
}

TEST(Connectivity, TheWaitGoesOnWhileTheCountIsAtMostTheLimitAndCountsFramesNotPolls) {
  // Quarter-second frames: each 0.05 s poll spans one frame and adds 0.25 to the count, exactly.
  // The check starts in frame 1 (0.25 s); the count passes 5.0 at its 21st poll, in the frame at
  // 5.5 s. Stopping at 5.0 would end a frame earlier; counting the poll interval, 20 s later.
  NetWorld world({.pingsAnswer = false});
  // Quarters are exact in binary: 20 polls give 5.0, still within the limit, and the 21st gives
  // 5.25. The report time is 0.25 + 21 * 0.25 = 5.5 s.
  world.t.time().SetStep(0.25);
  ASSERT_TRUE(world.t.FramesUntil([&] { return world.Count("CheckInternet: internet unavailable") == 1; }, 40));
  float reportedAt = -1;
  for (const auto& e : world.t.log().entries) {
    if (e.text == "CheckInternet: internet unavailable") reportedAt = e.time;
  }
  // An exact comparison of floats holds here because each time is a sum of quarters.
  EXPECT_EQ(reportedAt, 5.5f);
  EXPECT_FALSE(world.flag());
}

TEST(Connectivity, AnUnusableReachabilityReportsFalseAtOnceWithoutAPing) {
  const struct {
    Reachability value;
    const char* statusLine;
  } cases[] = {
      {Reachability::NotReachable, "CheckInternet: NotReachable"},
      {static_cast<Reachability>(7), "CheckInternet: default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statusLine);
    NetWorld world({.reachability = c.value});
    // The flag starts false, so it is set to true first; otherwise a check that reported nothing
    // would pass as well.
    world.monitors[0]->isInternetAvilable = true;
    world.t.Frames(1);
    EXPECT_FALSE(world.flag());
    const std::vector<std::string> expected = {"CheckInternet", "CheckInternet: default connection testing.",
                                               c.statusLine, "CheckInternet: internet not available"};
    EXPECT_EQ(world.t.log().Texts(), expected);
    for (const auto& e : world.t.log().entries) EXPECT_EQ(e.level, LogLevel::Info) << e.text;
    EXPECT_EQ(world.Pings(), 0u);
  }
}

TEST(Connectivity, APingAnsweredLaterReportsAvailableAtTheNextPoll) {
  NetWorld world({.pingsAnswer = false});
  // Ten frames bring the check into its polling with the ping still open. Polls are three frames
  // apart, so the three frames after the answer hold the next one.
  world.t.Frames(10);
  world.control->AnswerPendingPings();
  world.t.Frames(3);
  EXPECT_EQ(world.Count("CheckInternet: internet available"), 1u);
  EXPECT_TRUE(world.flag());
}

TEST(Connectivity, ACheckRunsEveryTenSeconds) {
  NetWorld world;
  world.t.time().SetStep(0.25);
  // The checks start in the first frame, at 0.25 s, and so fall at 10.25 and 20.25 s; the half
  // second past 20 leaves room for the third.
  world.t.Frames(82);  // 20.5 s: checks at 0, 10 and 20
  EXPECT_EQ(world.Count("CheckInternet"), 3u);
}

TEST(Connectivity, WithTwoMonitorsOnlyTheFirstChecks) {
  NetWorld world({}, 2);
  EXPECT_EQ(InternetCheckingManager::Instance(world.t.engine()).get(), world.monitors[0]);
  // Taken before the frame that destroys the second monitor: a Ref turns false when its component
  // is gone, which the raw pointer could not show.
  Ref<InternetCheckingManager> second(world.monitors[1]);
  world.t.Frames(1);
  EXPECT_FALSE(second);
  EXPECT_EQ(world.Count("CheckInternet"), 1u);
  // The whole object has to go, not just the surplus component on it.
  EXPECT_EQ(world.t->FindObject("Monitor1").ok(), false);
  size_t testers = 0;
  for (SceneObject* o : world.t->AllObjects()) testers += o->GetComponent<ConnectionTester>() ? 1 : 0;
  EXPECT_EQ(testers, 1u);
}

TEST(Connectivity, TheSharedTesterIsMadeOnceAndIpToTestSetsItsHost) {
  NetWorld world;
  SceneObject& owner = world.monitors[0]->object();
  Ref<ConnectionTester> shared = ConnectionTester::GetInstance(owner);
  EXPECT_EQ(ConnectionTester::GetInstance(owner), shared);
  EXPECT_EQ(world.monitors[0]->_connectionTester, shared);
  ConnectionTester& other = world.t->CreateObject("Other").AddComponent<ConnectionTester>();
  // Called on another tester, ipToTest still sets the host of the shared one and returns it; the
  // tester it was called on keeps its default host.
  EXPECT_EQ(other.ipToTest("10.9.8.7"), shared);
  EXPECT_EQ(shared->INTERNET_TEST_PING_IP, "10.9.8.7");
  EXPECT_EQ(other.INTERNET_TEST_PING_IP, ConnectionTester::kDefaultPingHost);
  // The tester dies with its object; the next demand makes a new one.
  world.t->Destroy(owner);
  world.t.Frames(1);
  EXPECT_FALSE(ConnectionTester::instance(world.t.engine()));
  SceneObject& next = world.t->CreateObject("Next");
  Ref<ConnectionTester> fresh = ConnectionTester::GetInstance(next);
  EXPECT_TRUE(fresh);
  // The new tester is a component of the object passed to GetInstance, so its life is tied to that
  // object.
  EXPECT_EQ(next.GetComponent<ConnectionTester>(), fresh.get());
}

// ---- Android

struct AndroidSetup {
  // Has to be declared first: members are initialised in this order, and those below call the
  // bridge.
  std::unique_ptr<FakeJavaBridge> bridge = std::make_unique<FakeJavaBridge>();
  std::shared_ptr<FakeJavaObject> activity = bridge->MakeObject("activity");
  std::shared_ptr<FakeJavaObject> manager = bridge->MakeObject("connectivity");
  std::shared_ptr<FakeJavaObject> info = bridge->MakeObject("info");
  // Stays usable after the bridge is moved into a NetWorld, for as long as that world's engine
  // keeps it.
  FakeJavaBridge* raw = bridge.get();

  // Prepares a query that succeeds, from activity to service to network info to true. A test then
  // replaces the one link it is about.
  AndroidSetup() {
    bridge->SetStaticObject("com.kribble.engine.KribblePlayer", "currentActivity", activity);
    activity->ReturnObject("getSystemService", manager);
    manager->ReturnObject("getActiveNetworkInfo", info);
    info->ReturnBool("isConnectedOrConnecting", true);
  }
};

TEST(ConnectivityOnAndroid, EachCheckAsksTheConnectivityServiceAndLogsTheAnswer) {
  for (bool connected : {true, false}) {
    AndroidSetup android;
    android.info->ReturnBool("isConnectedOrConnecting", connected);
    FakeJavaBridge* bridge = android.raw;
    NetWorld world({.id = PlatformId::Android, .java = std::move(android.bridge)});
    world.t.Frames(1);
    EXPECT_EQ(world.flag(), connected);
    const std::vector<std::string> expected = {
        "CheckInternet", "CheckInternet: Testing connection for Android.", "IsInternetConnected",
        "GetConnectivityManager", "IsInternetConnected: got ConnectionManager",
        std::string("CheckInternet: internet available: ") + (connected ? "True" : "False")};
    EXPECT_EQ(world.t.log().Texts(), expected);
    // Four calls in this order and no others, so a repeated query or a skipped step fails the
    // test.
    const JavaCallLog calls = {"GetStaticObject com.kribble.engine.KribblePlayer.currentActivity",
                               "activity.getSystemService(connectivity)", "connectivity.getActiveNetworkInfo()",
                               "info.isConnectedOrConnecting()"};
    EXPECT_EQ(bridge->calls(), calls);
    EXPECT_EQ(world.Pings(), 0u);
  }
}

TEST(ConnectivityOnAndroid, NoActiveNetworkGivesFalseWithoutAFailureLine) {
  AndroidSetup android;
  // No network info is an ordinary answer meaning offline, unlike a missing service, which logs a
  // failure line.
  android.manager->ReturnObject("getActiveNetworkInfo", nullptr);
  NetWorld world({.id = PlatformId::Android, .java = std::move(android.bridge)});
  world.t.Frames(1);
  EXPECT_FALSE(world.flag());
  EXPECT_EQ(world.Count("CheckInternet: internet available: False"), 1u);
  for (const auto& line : world.t.log().Texts()) EXPECT_EQ(line.find("couldn't"), std::string::npos) << line;
}

TEST(ConnectivityOnAndroid, NoConnectivityServiceLogsTheFailureLineAndReportsFalse) {
  AndroidSetup android;
  android.activity->ReturnObject("getSystemService", nullptr);
  NetWorld world({.id = PlatformId::Android, .java = std::move(android.bridge)});
  world.monitors[0]->isInternetAvilable = true;
  world.t.Frames(1);
  EXPECT_FALSE(world.flag());
  // The quote after the full stop belongs to the logged text and has to stay, since Count compares
  // whole lines.
  EXPECT_EQ(world.Count("IsInternetConnected: couldn't get ConnectionManager. Cannot test for internet connectivity.'"),
            1u);
  EXPECT_EQ(world.Count("IsInternetConnected: got ConnectionManager"), 0u);
}

TEST(ConnectivityOnAndroid, AJavaErrorEndsTheCheckWithoutAReportAndTheNextCheckRuns) {
  AndroidSetup android;
  android.manager->Throw("getActiveNetworkInfo", "java.lang.SecurityException: no permission");
  std::shared_ptr<FakeJavaObject> manager = android.manager;
  std::shared_ptr<FakeJavaObject> info = android.info;
  NetWorld world({.id = PlatformId::Android, .java = std::move(android.bridge)});
  world.monitors[0]->isInternetAvilable = true;
  world.t.Frames(1);
  EXPECT_TRUE(world.flag()) << "a failed query keeps the last report";
  EXPECT_EQ(world.Count("CheckInternet: internet available: True"), 0u);
  // Replaces the error set above, so the next query succeeds. It answers false because the flag is
  // still true, and a change shows that the second check reported.
  manager->ReturnObject("getActiveNetworkInfo", info);
  info->ReturnBool("isConnectedOrConnecting", false);
  world.t.time().SetStep(0.5);
  // Twenty frames of 0.5 s make 10 s, which reaches the next check.
  world.t.Frames(20);
  EXPECT_EQ(world.Count("CheckInternet: internet available: False"), 1u);
  EXPECT_FALSE(world.flag());
}

}  // namespace
}  // namespace kribble::testing
