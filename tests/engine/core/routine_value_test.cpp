// Routines with a value: what a nested step co_returns reaches its caller, move-only values included;
// each step's frame and arguments are freed when it ends, and stopping the started routine frees the
// steps it is in; long chains of steps that end at once do not grow the stack.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/result.hpp"
#include "tests/support/test_engine.hpp"
#include "tests/support/tracked.hpp"

namespace kribble {
namespace {

using testing::TestEngine;
using testing::Tracked;

// Runs routines that await other routines for a value, and checks the value, the moment of
// resuming and the freeing of frames. Host is there to start and stop them. Bodies report through
// pointers to locals of the test, which outlive the routine's steps, and a Tracked argument raises
// a counter when the frame holding it goes.
class Host final : public ComponentOf<Host> {
 public:
  static constexpr const char* kTypeName = "Host";
};

class RoutineValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test.Build([this](Engine& e) { host = &e.CreateObject("Host").AddComponent<Host>(); });
  }
  TestEngine test;
  Host* host = nullptr;
};

// With frames at 0 the loop body is skipped and the step ends without suspending; with 21 and 2 it
// gives 42 after two frames.
RoutineOf<int> TwiceAfterFrames(int value, int frames, Tracked tracked) {
  (void)tracked;
  for (int i = 0; i < frames; ++i) co_await NextFrame{};
  co_return value * 2;
}

RoutineOf<Status> Check(bool fine) {
  co_await NextFrame{};
  if (!fine) co_return Error{"not fine"};
  co_return Status{};
}

// The name is taken by value so that the frame owns it across the wait; a reference could outlive
// the caller's string.
RoutineOf<Result<std::string>> Named(std::string name) {
  co_await WaitSeconds(0.1f);
  if (name.empty()) co_return Error{"no name"};
  co_return "name " + name;
}

// A unique_ptr cannot be copied, so this compiles and works only if the value is moved all the way
// to the caller.
RoutineOf<std::unique_ptr<int>> Boxed(int value) {
  co_await NextFrame{};
  co_return std::make_unique<int>(value);
}

// The wait comes first so that the error is raised on resuming in a later frame, not inside
// StartRoutine.
RoutineOf<int> Throws() {
  co_await NextFrame{};
  throw std::runtime_error("inner failure");
}

TEST_F(RoutineValueTest, NestedStepsHandTheirValuesToTheCallerAndFreeTheirFramesAtOnce) {
  struct Seen {
    std::vector<int> numbers;
    std::vector<std::string> texts;
    int freedBeforeNext = -1;
    bool done = false;
  };
  Seen seen;
  int freed = 0;
  struct Local {
    // A static function gets everything as arguments, which are copied into the coroutine's frame.
    // Captures of a lambda would stay in the lambda object, which may be gone when the routine
    // resumes.
    static Routine Body(Seen* seen, int* freed) {
      seen->numbers.push_back(co_await TwiceAfterFrames(21, 2, Tracked(freed)));
      // The step's frame, with its argument, went when its value was taken.
      seen->freedBeforeNext = *freed;
      seen->numbers.push_back(co_await TwiceAfterFrames(5, 0, Tracked(freed)));
      const Status fine = co_await Check(true);
      const Status bad = co_await Check(false);
      seen->texts.push_back(fine ? "ok" : fine.error());
      seen->texts.push_back(bad ? "ok" : bad.error());
      // The empty second name takes the error path of Named, so both outcomes of a Result pass
      // through the same await.
      for (std::string name : {"kribble", ""}) {
        Result<std::string> named = co_await Named(name);
        seen->texts.push_back(named ? *named : named.error());
      }
      std::unique_ptr<int> boxed = co_await Boxed(7);
      seen->numbers.push_back(boxed ? *boxed : -1);
      seen->done = true;
    }
  };
  auto handle = host->StartRoutine(Local::Body(&seen, &freed));
  ASSERT_TRUE(test.FramesUntil([&] { return seen.done; }));
  EXPECT_EQ(seen.numbers, (std::vector<int>{42, 10, 7}));
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"ok", "not fine", "name kribble", "no name"}));
  EXPECT_EQ(seen.freedBeforeNext, 1);
  // Two steps were given a Tracked, and each is counted once: moves on the way into the frame do
  // not count.
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(handle.running());
}

TEST_F(RoutineValueTest, AStepThatEndsAtOnceGivesItsValueInTheSameStep) {
  int value = 0;
  int freed = 0;
  struct Local {
    static Routine Body(int* value, int* freed) { *value = co_await TwiceAfterFrames(4, 0, Tracked(freed)); }
  };
  host->StartRoutine(Local::Body(&value, &freed));
  // Checked without running a frame: StartRoutine itself has carried the body to its end, and 4
  // has become 8.
  EXPECT_EQ(value, 8) << "no frame passes for a step that never waits";
  EXPECT_EQ(freed, 1);
}

// Three frames are nested, each with its own Tracked, and the innermost waits forever. Stopping
// the outer handle must free all three inside the call, without resuming the code after the
// awaits.
TEST_F(RoutineValueTest, StoppingTheStartedRoutineFreesEveryStepItIsIn) {
  int freed = 0;
  bool reached = false;
  struct Local {
    static RoutineOf<int> Innermost(Tracked t) {
      (void)t;
      for (;;) co_await NextFrame{};
    }
    static RoutineOf<Status> Middle(Tracked t, int* freed) {
      (void)t;
      const int never = co_await Innermost(Tracked(freed));
      co_return Error{std::to_string(never)};
    }
    static Routine Outer(Tracked t, int* freed, bool* reached) {
      (void)t;
      const Status never = co_await Middle(Tracked(freed), freed);
      *reached = !never;
    }
  };
  auto handle = host->StartRoutine(Local::Outer(Tracked(&freed), &freed, &reached));
  test.Frames(3);
  EXPECT_EQ(freed, 0);
  host->StopRoutine(handle);
  EXPECT_EQ(freed, 3) << "the outer routine, the middle and the innermost step, with their arguments";
  test.Frames(2);
  EXPECT_FALSE(reached);
}

// The error leaves Throws in the first frame and is raised again at the co_await in Body. As it is
// caught there, the routine ends normally and the log has no entry about it.
TEST_F(RoutineValueTest, AnErrorInAStepReachesTheCallerWhichMayCatchIt) {
  std::string caught;
  struct Local {
    static Routine Body(std::string* caught) {
      try {
        (void)co_await Throws();
      } catch (const std::runtime_error& e) {
        *caught = e.what();
      }
    }
  };
  auto handle = host->StartRoutine(Local::Body(&caught));
  test.Frames(1);
  EXPECT_EQ(caught, "inner failure");
  EXPECT_FALSE(handle.running());
  EXPECT_FALSE(test.log().Contains("routine ended by an error"));
}

// If every finished step resumed its caller one call deeper, a million of them would overflow the
// stack. The whole loop runs inside StartRoutine, and the sum is 142857 full rounds of 0 to 6,
// worth 21 each, plus a last 0: 2999997.
TEST_F(RoutineValueTest, AMillionStepsThatEndAtOnceRunInOneFrameWithoutGrowingTheStack) {
  long long sum = -1;
  struct Local {
    static RoutineOf<int> Same(int i) { co_return i; }
    static Routine Body(long long* sum) {
      long long total = 0;
      for (int i = 0; i < 1'000'000; ++i) total += co_await Same(i % 7);
      *sum = total;
    }
  };
  host->StartRoutine(Local::Body(&sum));
  long long expected = 0;
  for (int i = 0; i < 1'000'000; ++i) expected += i % 7;
  EXPECT_EQ(sum, expected);
}

}  // namespace
}  // namespace kribble
