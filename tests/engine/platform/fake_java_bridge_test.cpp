#include "engine/platform/fake_java_bridge.hpp"

#include <gtest/gtest.h>

namespace kribble {
namespace {

constexpr const char* kPlayer = "org.kribble.Player";

// The chain an Android connectivity query walks: activity -> connectivity service -> network info.
struct Chain {
  // Scripts the successful path, on which each object hands out the next. The members are already
  // built when this body runs, and the bridge is declared before the objects because it makes
  // them.
  Chain() {
    bridge.SetStaticObject(kPlayer, "currentActivity", activity);
    activity->ReturnObject("getSystemService", manager);
    manager->ReturnObject("getActiveNetworkInfo", info);
    info->ReturnBool("isConnectedOrConnecting", true);
  }
  FakeJavaBridge bridge;
  std::shared_ptr<FakeJavaObject> activity = bridge.MakeObject("activity");
  std::shared_ptr<FakeJavaObject> manager = bridge.MakeObject("manager");
  std::shared_ptr<FakeJavaObject> info = bridge.MakeObject("info");

  // Walks the chain; the text says where it stopped.
  std::string Walk() {
    // Each object step has two ways to stop: a failed result, which means an exception was thrown,
    // and a successful result holding a null object. The failure must be tested first, because
    // only a successful result has a value to look at.
    auto a = bridge.GetStaticObject(kPlayer, "currentActivity");
    if (!a) return "error: " + a.error();
    if (!*a) return "no activity";
    auto m = (*a)->CallObject("getSystemService", {"connectivity"});
    if (!m) return "error: " + m.error();
    if (!*m) return "no manager";
    auto i = (*m)->CallObject("getActiveNetworkInfo", {});
    if (!i) return "error: " + i.error();
    if (!*i) return "no info";
    auto connected = (*i)->CallBool("isConnectedOrConnecting");
    if (!connected) return "error: " + connected.error();
    return *connected ? "connected" : "not connected";
  }
};

TEST(FakeJavaBridge, WalksTheConnectivityChainAndRecordsEveryCall) {
  Chain chain;
  EXPECT_EQ(chain.Walk(), "connected");
  EXPECT_EQ(chain.bridge.calls(), (JavaCallLog{"GetStaticObject org.kribble.Player.currentActivity",
                                               "activity.getSystemService(connectivity)",
                                               "manager.getActiveNetworkInfo()", "info.isConnectedOrConnecting()"}));
}

TEST(FakeJavaBridge, EveryStepCanGiveNullFalseOrThrow) {
  // Each case replaces one answer of the successful chain, so a later setting has to win over the
  // one made in the constructor. The count includes the step that stopped the walk: a
  // SecurityException from getSystemService gives 2, the static field read and the call that
  // threw.
  struct Case {
    std::function<void(Chain&)> arrange;
    std::string expected;
    size_t calls;
  } cases[] = {
      {[](Chain& c) { c.bridge.SetStaticObject(kPlayer, "currentActivity", nullptr); }, "no activity", 1},
      {[](Chain& c) { c.bridge.ThrowOnStaticObject(kPlayer, "currentActivity", "java.lang.ClassNotFoundException"); },
       "error: java.lang.ClassNotFoundException", 1},
      {[](Chain& c) { c.activity->ReturnObject("getSystemService", nullptr); }, "no manager", 2},
      {[](Chain& c) { c.activity->Throw("getSystemService", "java.lang.SecurityException"); },
       "error: java.lang.SecurityException", 2},
      {[](Chain& c) { c.manager->ReturnObject("getActiveNetworkInfo", nullptr); }, "no info", 3},
      {[](Chain& c) { c.info->ReturnBool("isConnectedOrConnecting", false); }, "not connected", 4},
      {[](Chain& c) { c.info->Throw("isConnectedOrConnecting", "java.lang.IllegalStateException"); },
       "error: java.lang.IllegalStateException", 4},
  };
  for (const auto& c : cases) {
    // A new chain for each case keeps both the replaced answer and the recorded calls from leaking
    // into the next.
    Chain chain;
    c.arrange(chain);
    EXPECT_EQ(chain.Walk(), c.expected);
    EXPECT_EQ(chain.bridge.calls().size(), c.calls) << c.expected;
  }
}

TEST(FakeJavaBridge, UnknownFieldsAndMethodsBehaveLikeJava) {
  FakeJavaBridge bridge;
  // A static field nobody set is a success holding null, while a method nobody set, further down,
  // is an error.
  auto field = bridge.GetStaticObject("a.B", "missing");
  ASSERT_TRUE(field.ok());
  EXPECT_EQ(*field, nullptr);

  auto object = bridge.MakeObject("thing");
  object->ReturnBool("flag", true);
  auto unknown = object->CallObject("nothing", {"x", "y"});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "java.lang.NoSuchMethodError: thing.nothing");
  EXPECT_FALSE(object->CallObject("flag", {}).ok()) << "a boolean method gives no object";
  EXPECT_FALSE(object->CallBool("nothing").ok());
  // Calls that fail are recorded too. Entry 0 is the static field read, so entry 1 is the first
  // call on the object, with its arguments joined by a comma and a space; setting up answers adds
  // no entries.
  EXPECT_EQ(bridge.calls().back(), "thing.nothing()");
  EXPECT_EQ(bridge.calls()[1], "thing.nothing(x, y)");
  bridge.ClearCalls();
  EXPECT_TRUE(bridge.calls().empty());
}

}  // namespace
}  // namespace kribble
