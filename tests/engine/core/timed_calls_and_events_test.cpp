// Timed calls on the game clock, and multicast events.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/event.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

using testing::TestEngine;

// Records when and in what order it is called. The records live in the component itself, so they
// can be read only while its object exists.
class Caller final : public ComponentOf<Caller> {
 public:
  static constexpr const char* kTypeName = "Caller";
  std::vector<float> times;
  std::vector<std::string> calls;
  void Tick() { times.push_back(engine().clock().time()); }
  void A() { calls.push_back("A"); }
  void B() { calls.push_back("B"); }
};

// Due times count from the request, not from the first run. With frames of 0.5 the calls are due
// at 0, 2 and 4, so the first lands in the frame at 0.5 and the second at 2.0, not 2.5.
TEST(TimedCalls, RepeatingCallWithFirstDelayZeroRunsInTheFirstFrameThenEveryPeriod) {
  TestEngine test(0.5);
  Caller* caller = nullptr;
  test.Build([&](Engine& e) {
    caller = &e.CreateObject("C").AddComponent<Caller>();
    caller->CallRepeating(&Caller::Tick, 0.0f, 2.0f);
  });
  test.Frames(9);
  EXPECT_EQ(caller->times, (std::vector<float>{0.5f, 2.0f, 4.0f}));
}

TEST(TimedCalls, OnceCallsRunInDueOrderAndEndWithTheirBehaviour) {
  TestEngine test;
  Caller* caller = nullptr;
  Caller* doomed = nullptr;
  test.Build([&](Engine& e) {
    caller = &e.CreateObject("C").AddComponent<Caller>();
    doomed = &e.CreateObject("D").AddComponent<Caller>();
  });
  // Requested out of due order: A at 0.25 runs first, and the two calls due at 0.5 keep the order
  // of their requests, B then A.
  caller->CallLater(&Caller::B, 0.5f);
  caller->CallLater(&Caller::A, 0.25f);
  caller->CallLater(&Caller::A, 0.5f);
  // Due before all the others, but its object is destroyed before a frame runs. Nothing reads
  // doomed afterwards, because its records go with it.
  doomed->CallLater(&Caller::A, 0.1f);
  test->Destroy(doomed->object());
  test.Frames(60);
  EXPECT_EQ(caller->calls, (std::vector<std::string>{"A", "B", "A"}));
}

TEST(TimedCalls, FrozenClockHoldsThemBack) {
  TestEngine test;
  Caller* caller = nullptr;
  test.Build([&](Engine& e) { caller = &e.CreateObject("C").AddComponent<Caller>(); });
  caller->CallLater(&Caller::A, 1.0f);
  // Scaled time stands still, so the due time is not reached however many frames pass. The call is
  // held rather than dropped, and runs once after the scale returns to 1.
  test->clock().SetTimeScale(0);
  test.Frames(200);
  EXPECT_TRUE(caller->calls.empty());
  test->clock().SetTimeScale(1);
  test.Frames(60);
  EXPECT_EQ(caller->calls.size(), 1u);
}

TEST(Events, RaiseCallsInOrderAndUnsubscribeRemovesTheLastMatch) {
  TestEngine test;
  Caller* caller = nullptr;
  test.Build([&](Engine& e) { caller = &e.CreateObject("C").AddComponent<Caller>(); });
  Event event;
  event.Subscribe(caller, &Caller::A);
  event.Subscribe(caller, &Caller::B);
  event.Subscribe(caller, &Caller::A);
  event.Raise();
  EXPECT_EQ(caller->calls, (std::vector<std::string>{"A", "B", "A"}));
  caller->calls.clear();
  // A, B, A becomes A, B. Removing the first match instead would leave B, A.
  event.Unsubscribe(caller, &Caller::A);
  event.Raise();
  EXPECT_EQ(caller->calls, (std::vector<std::string>{"A", "B"}));
  caller->calls.clear();
  event.Unsubscribe(caller, &Caller::B);
  event.Unsubscribe(caller, &Caller::B);  // nothing left to match: harmless
  event.Raise();
  EXPECT_EQ(caller->calls, (std::vector<std::string>{"A"}));
}

TEST(Events, SubscribersWhoseObjectWasDestroyedAreSkipped) {
  TestEngine test;
  Caller* caller = nullptr;
  test.Build([&](Engine& e) { caller = &e.CreateObject("C").AddComponent<Caller>(); });
  Event event;
  event.Subscribe(caller, &Caller::A);
  test->Destroy(caller->object());
  test.Frames(1);  // freed
  event.Raise();   // must not touch the freed behaviour
  // Raising passes over a dead subscriber but leaves its entry in the list.
  EXPECT_EQ(event.subscriberCount(), 1u);
}

TEST(Events, HandlersWithArgumentsEndWithTheirOwnerAndMixWithMemberFunctions) {
  TestEngine test;
  Caller* kept = nullptr;
  Caller* gone = nullptr;
  test.Build([&](Engine& e) {
    kept = &e.CreateObject("Kept").AddComponent<Caller>();
    gone = &e.CreateObject("Gone").AddComponent<Caller>();
  });
  Event<std::string> event;
  std::vector<std::string> heard;
  event.Subscribe(*kept, [&](const std::string& s) { heard.push_back("kept " + s); });
  event.Subscribe(*gone, [&](const std::string& s) { heard.push_back("gone " + s); });
  event.Raise("one");
  test->Destroy(gone->object());
  // No frame has run since Destroy, yet the destroyed owner's handler is already silent.
  event.Raise("two");
  EXPECT_EQ(heard, (std::vector<std::string>{"kept one", "gone one", "kept two"}));
  test.Frames(1);  // freed
  // Subscribing clears out entries with dead owners: kept and gone become kept and again, so 2 and
  // not 3.
  event.Subscribe(*kept, [&](const std::string& s) { heard.push_back("again " + s); });
  EXPECT_EQ(event.subscriberCount(), 2u) << "the destroyed owner's subscription went when the next came";
  heard.clear();
  event.Raise("three");
  EXPECT_EQ(heard, (std::vector<std::string>{"kept three", "again three"}));
}

TEST(GameClock, TimeScaleIsAppliedOnceAndUnscaledTimeGoesOn) {
  GameClock clock(std::make_unique<ManualTimeSource>(0.25));
  clock.Advance();
  clock.SetTimeScale(0);
  // Adds 0 to the scaled time and 0.25 to the unscaled time, giving 0.25 and 0.5; the frame is
  // counted all the same.
  clock.Advance();
  EXPECT_FLOAT_EQ(clock.time(), 0.25f);
  EXPECT_FLOAT_EQ(clock.deltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(clock.unscaledTime(), 0.5f);
  EXPECT_EQ(clock.frameCount(), 2u);
}

}  // namespace
}  // namespace kribble
