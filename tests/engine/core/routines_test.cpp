// Routines: first step inside the start call, waits on the game clock, stopping, nesting.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "tests/support/test_engine.hpp"
#include "tests/support/tracked.hpp"

namespace kribble {
namespace {

using testing::TestEngine;
using testing::Tracked;

// Starts routines on a component and compares the steps they record with the frames run so far. A
// routine runs up to its first wait inside StartRoutine, then continues as the test runs frames.
// The returned handle tells whether it is still running and can stop it. Frames last 1/60 s of
// game time, so waits in seconds are checked by counting frames.
class Runner final : public ComponentOf<Runner> {
 public:
  static constexpr const char* kTypeName = "Runner";
  std::vector<std::string> steps;

  Routine Steps() {
    steps.push_back("first");
    co_await NextFrame{};
    steps.push_back("second");
    co_await NextFrame{};
    steps.push_back("third");
  }
  Routine Wait(float seconds) {
    steps.push_back("waiting");
    co_await WaitSeconds(seconds);
    steps.push_back("waited");
  }
  // Adds one entry at the start and one per frame, so the number of steps tells how often it ran.
  Routine Forever() {
    for (;;) {
      steps.push_back("tick");
      co_await NextFrame{};
    }
  }
  Routine Child() {
    steps.push_back("child start");
    co_await NextFrame{};
    steps.push_back("child end");
  }
  Routine Parent() {
    steps.push_back("parent start");
    co_await Child();
    steps.push_back("parent end");
  }
  // Has no wait, so it is already finished when StartRoutine returns its handle.
  Routine Immediate() {
    steps.push_back("done at once");
    co_return;
  }
};


// The argument lives in the coroutine's frame for as long as the routine waits, so its counter
// shows when that frame is freed.
Routine HoldForever(Tracked tracked) {
  (void)tracked;
  for (;;) co_await NextFrame{};
}

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test.Build([this](Engine& e) {
      object = &e.CreateObject("Runner");
      runner = &object->AddComponent<Runner>();
    });
  }
  TestEngine test;
  SceneObject* object = nullptr;
  Runner* runner = nullptr;
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartingCallAndLaterStepsOncePerFrame) {
  runner->StartRoutine(runner->Steps());
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"first"}));
  test.Frames(1);
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"first", "second"}));
  // More frames than the routine needs: it ends after one of them, and the count of 3 shows that
  // nothing runs again.
  test.Frames(5);
  EXPECT_EQ(runner->steps.back(), "third");
  EXPECT_EQ(runner->steps.size(), 3u);
}

TEST_F(RoutineTest, WaitIsOverInTheFirstFrameWhoseGameTimeReachesIt) {
  // 1/60 s frames: one second is reached by the 60th frame.
  runner->StartRoutine(runner->Wait(1.0f));
  test.Frames(59);
  EXPECT_EQ(runner->steps.back(), "waiting");
  test.Frames(1);
  EXPECT_EQ(runner->steps.back(), "waited");
}

// At scale 0 the 120 frames add no game time. The wait of 0.5 s then needs 30 frames at normal
// scale, so it is still waiting after 29 and over with the next.
TEST_F(RoutineTest, WaitStandsStillWhileTheTimeScaleIsZero) {
  runner->StartRoutine(runner->Wait(0.5f));
  test->clock().SetTimeScale(0);
  test.Frames(120);
  EXPECT_EQ(runner->steps.back(), "waiting");
  test->clock().SetTimeScale(1);
  test.Frames(29);
  EXPECT_EQ(runner->steps.back(), "waiting");
  test.Frames(1);
  EXPECT_EQ(runner->steps.back(), "waited");
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheObjectStopsItsRoutinesDisablingDoesNot) {
  auto handle = runner->StartRoutine(runner->Forever());
  runner->SetEnabled(false);
  test.Frames(2);
  // One tick from the start call and one from each of the two frames.
  EXPECT_EQ(runner->steps.size(), 3u) << "a disabled behaviour's routine keeps running";
  EXPECT_TRUE(handle.running());

  object->SetActive(false);
  // Checked before another frame runs: SetActive itself stops the routine.
  EXPECT_FALSE(handle.running());
  object->SetActive(true);
  test.Frames(2);
  EXPECT_EQ(runner->steps.size(), 3u) << "reactivating does not restart a stopped routine";

  // The component is still disabled from above, so it is enabled again before the second half,
  // which tests destruction.
  runner->SetEnabled(true);
  auto second = runner->StartRoutine(runner->Forever());
  EXPECT_TRUE(second.running());
  test->Destroy(*object);
  EXPECT_FALSE(second.running());
  test.Frames(2);
}

TEST_F(RoutineTest, StoppingFreesTheFrameAndStoppingAFinishedRoutineIsHarmless) {
  int freed = 0;
  auto handle = runner->StartRoutine(HoldForever(Tracked(&freed)));
  test.Frames(3);
  EXPECT_EQ(freed, 0);
  runner->StopRoutine(handle);
  EXPECT_EQ(freed, 1) << "the frame and what it captured are freed at once";
  EXPECT_FALSE(handle.running());
  // The handle still names the stopped routine; a second stop must leave it alone and not free its
  // frame again.
  runner->StopRoutine(handle);

  auto finished = runner->StartRoutine(runner->Immediate());
  EXPECT_FALSE(finished.running());
  runner->StopRoutine(finished);
  EXPECT_EQ(runner->steps.back(), "done at once");
}

// Awaiting the child starts it in the same call. When it ends, the parent goes on in that very
// frame, so "child end" and "parent end" arrive together.
TEST_F(RoutineTest, NestedRoutineRunsAtOnceAndResumesItsParentWhenItEnds) {
  runner->StartRoutine(runner->Parent());
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"parent start", "child start"}));
  test.Frames(1);
  EXPECT_EQ(runner->steps, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
}

// The Tracked belongs to the inner routine's frame, while the handle names the outer one. The
// counter reaches 1 only if stopping the outer routine frees the inner as well.
TEST_F(RoutineTest, StoppingTheParentFreesTheNestedRoutine) {
  int freed = 0;
  struct Holder {
    static Routine Inner(Tracked t) {
      (void)t;
      for (;;) co_await NextFrame{};
    }
    static Routine Outer(int* counter) { co_await Inner(Tracked(counter)); }
  };
  auto handle = runner->StartRoutine(Holder::Outer(&freed));
  test.Frames(2);
  runner->StopRoutine(handle);
  EXPECT_EQ(freed, 1);
}

// The start call does not test the predicate, so the count is 0 at first and 3 after three frames.
// The fourth test, in the frame after ready is set, lets the body go on.
TEST_F(RoutineTest, WaitUntilTestsThePredicateOncePerFrameStartingNextFrame) {
  int calls = 0;
  bool ready = false;
  struct Local {
    static Routine Body(int* calls, bool* ready, std::vector<std::string>* steps) {
      // Copies the pointers, not the values behind them, so a later change to ready is seen.
      co_await WaitUntil([=] {
        ++*calls;
        return *ready;
      });
      steps->push_back("ready");
    }
  };
  runner->StartRoutine(Local::Body(&calls, &ready, &runner->steps));
  EXPECT_EQ(calls, 0);
  test.Frames(3);
  EXPECT_EQ(calls, 3);
  ready = true;
  test.Frames(1);
  EXPECT_EQ(runner->steps.back(), "ready");
}

// The error comes up while a frame is running. It must stay inside the engine: Frames returns as
// usual, the routine has ended and the message is in the log.
TEST_F(RoutineTest, AnErrorInsideARoutineEndsItAndIsLogged) {
  struct Local {
    static Routine Throws() {
      co_await NextFrame{};
      throw std::runtime_error("boom");
    }
  };
  auto handle = runner->StartRoutine(Local::Throws());
  test.Frames(1);
  EXPECT_FALSE(handle.running());
  EXPECT_TRUE(test.log().Contains("boom"));
}

}  // namespace
}  // namespace kribble
