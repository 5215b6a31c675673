// Background tasks: a function runs on a lane of the worker; the routine that waits on it resumes in
// the routine step of the frame whose poll step delivered the result.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/background_task.hpp"
#include "engine/core/wait_for_task.hpp"
#include "engine/core/engine.hpp"
#include "tests/support/gate.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

using testing::Gate;
using testing::TempDir;
using testing::TestEngine;

// Hands functions to the worker's lanes and checks what comes back, both to routines and to tests
// that poll the task themselves. Waiter's routines start work, suspend in WaitForTask, then Take
// the result and append a line to steps, which the tests compare after stepping frames. Gates and
// the release flag hold work on its thread, so a test can look at the engine while a result is
// still due. The last test lets its engine end with work still waiting in line.
class Waiter final : public ComponentOf<Waiter> {
 public:
  static constexpr const char* kTypeName = "Waiter";
  std::vector<std::string> steps;
  std::thread::id workThread;
  uint64_t suspendedInFrame = 0;
  uint64_t resumedInFrame = 0;
  // Null lets the work run through at once. The pointer is copied into the work when Length
  // starts, so set it before that and keep the flag alive until the work has ended.
  std::atomic<bool>* release = nullptr;

  Routine Length(std::string text) {
    steps.push_back("start");
    // Inputs by value, outputs in the result: the function touches nothing of the component.
    auto task = RunInBackground(engine(), [text = std::move(text), release = release] {
      while (release && !release->load()) std::this_thread::yield();
      return std::make_pair(text.size(), std::this_thread::get_id());
    });
    // Read after the work is handed over and before the wait, so the gap to resumedInFrame is the
    // time spent suspended.
    suspendedInFrame = engine().clock().frameCount();
    co_await WaitForTask(task);
    resumedInFrame = engine().clock().frameCount();
    auto length = task.Take();
    if (length) workThread = length->second;
    steps.push_back(length ? "length " + std::to_string(length->first) : "error " + length.error());
  }

  Routine Failing() {
    // The body only throws, so without the written return type it would be deduced as void and the
    // task would carry no int.
    auto task = RunInBackground(engine(), []() -> int { throw std::runtime_error("no room"); });
    co_await WaitForTask(task);
    auto value = task.Take();
    steps.push_back(value ? "value" : value.error());
    // Something that is no std::exception, on the disk lane this time.
    auto odd = RunInBackground(engine(), BackgroundLane::Disk, []() -> int { throw 42; });
    co_await WaitForTask(odd);
    auto oddValue = odd.Take();
    steps.push_back(oddValue ? "value" : oddValue.error());
  }

  Routine InOrder(int n, BackgroundLane lane) {
    std::vector<BackgroundTask<int>> tasks;
    // All n are handed over before the first wait. Each function copies i, because the loop
    // variable moves on while they are queued: n = 4 gives 0, 1, 4 and 9.
    for (int i = 0; i < n; ++i) tasks.push_back(RunInBackground(engine(), lane, [i] { return i * i; }));
    for (auto& task : tasks) {
      co_await WaitForTask(task);
      steps.push_back(std::to_string(*task.Take()));
    }
  }

  // A commit of the kind downloads make: held until the gate opens, then the file moves into place.
  Routine Commit(std::string from, std::string to, Gate* gate) {
    // Captures copies of the paths and the gate's pointer but nothing of the Waiter, so the work
    // can finish after the component is gone. The gate itself must outlive the work.
    auto commit = RunInBackground(engine(), BackgroundLane::Disk, [from, to, gate]() -> Status {
      if (!gate->Wait()) return Error{"held too long"};
      std::error_code failed;
      // With an error_code, rename reports a failure there instead of throwing, and the system's
      // message becomes the Status.
      std::filesystem::rename(from, to, failed);
      if (failed) return Error{failed.message()};
      return {};
    });
    co_await WaitForTask(commit);
    Status committed = commit.Take();
    steps.push_back(committed ? "committed" : committed.error());
  }
};

class BackgroundTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test.Build([this](Engine& e) { waiter = &e.CreateObject("Waiter").AddComponent<Waiter>(); });
  }
  TestEngine test;
  Waiter* waiter = nullptr;
};

TEST_F(BackgroundTaskTest, TheWorkRunsOnAnotherThreadAndTheRoutineResumesOnceItsResultIsDelivered) {
  std::atomic<bool> release{false};
  waiter->release = &release;
  waiter->StartRoutine(waiter->Length("twelve bytes"));
  // StartRoutine runs the routine up to its first wait at once, so "start" is there before a frame
  // has passed.
  EXPECT_EQ(waiter->steps, (std::vector<std::string>{"start"}));
  // Held on the worker: frames go on and the routine keeps waiting.
  test.Frames(5);
  EXPECT_EQ(waiter->steps, (std::vector<std::string>{"start"}));
  release = true;
  ASSERT_TRUE(test.RunUntil([&] { return waiter->steps.size() == 2; }));
  EXPECT_EQ(waiter->steps[1], "length 12");
  EXPECT_NE(waiter->workThread, std::this_thread::get_id());
  // Suspended in frame f and held for five frames, the routine may resume in f + 6 at the
  // earliest.
  EXPECT_GT(waiter->resumedInFrame, waiter->suspendedInFrame + 5);
}

TEST_F(BackgroundTaskTest, AFunctionThatThrowsGivesAnErrorInsteadOfAResult) {
  waiter->StartRoutine(waiter->Failing());
  ASSERT_TRUE(test.RunUntil([&] { return waiter->steps.size() == 2; }));
  // An exception's what() follows the prefix; the thrown int has no text, so fixed words take its
  // place.
  EXPECT_EQ(waiter->steps,
            (std::vector<std::string>{"background work failed: no room", "background work failed: an unknown error"}));
}

TEST_F(BackgroundTaskTest, ResultsArriveInTheOrderTheWorkWasGiven) {
  for (BackgroundLane lane : {BackgroundLane::Compute, BackgroundLane::Disk}) {
    SCOPED_TRACE(static_cast<int>(lane));
    // Both lanes share one waiter, and the wait below counts lines, so those of the lane before
    // must go.
    waiter->steps.clear();
    waiter->StartRoutine(waiter->InOrder(4, lane));
    ASSERT_TRUE(test.RunUntil([&] { return waiter->steps.size() == 4; }));
    EXPECT_EQ(waiter->steps, (std::vector<std::string>{"0", "1", "4", "9"}));
  }
}

TEST_F(BackgroundTaskTest, DiskWorkDoesNotWaitBehindALongComputationNorTheOtherWayRound) {
  struct Case {
    BackgroundLane held;
    BackgroundLane free;
  };
  for (const Case& c : {Case{BackgroundLane::Compute, BackgroundLane::Disk},
                        Case{BackgroundLane::Disk, BackgroundLane::Compute}}) {
    SCOPED_TRACE(static_cast<int>(c.held));
    Gate gate;
    // The work refers to a gate that lives for one turn of the loop, which is why the turn ends by
    // waiting for this task as well.
    auto held = RunInBackground(test.engine(), c.held, [&gate] { return gate.Wait(); });
    auto other = RunInBackground(test.engine(), c.free, [] { return 7; });
    ASSERT_TRUE(test.RunUntil([&] { return other.isDone(); }));
    EXPECT_EQ(*other.Take(), 7);
    EXPECT_FALSE(held.isDone());
    gate.Open();
    ASSERT_TRUE(test.RunUntil([&] { return held.isDone(); }));
    // Gate's Wait gives false when it was held too long, so true shows that the opening ended it.
    EXPECT_TRUE(*held.Take());
  }
}

TEST_F(BackgroundTaskTest, WorkThatGivesAStatusHandsItOnAsItIs) {
  auto refused = RunInBackground(test.engine(), BackgroundLane::Disk, []() -> Status { return Error{"disk full"}; });
  auto thrown = RunInBackground(test.engine(), BackgroundLane::Disk, []() -> Status { throw std::runtime_error("no room"); });
  // Both are on the Disk lane, which works in order, so once the later one is done the earlier one
  // must be too.
  ASSERT_TRUE(test.RunUntil([&] { return thrown.isDone(); }));
  ASSERT_TRUE(refused.isDone());
  const Status first = refused.Take();
  const Status second = thrown.Take();
  EXPECT_EQ(first.error(), "disk full");
  EXPECT_EQ(second.error(), "background work failed: no room");
}

TEST_F(BackgroundTaskTest, ACommitWhoseRoutineWasStoppedStillMovesTheFileIntoPlace) {
  TempDir dir;
  const std::string from = dir.Write(".addon.part", std::vector<uint8_t>{1, 2, 3});
  Gate gate;
  // The commit is handed over before the routine first suspends, so destroying the object next
  // stops the routine and not the work. The waiter pointer must not be used after that.
  waiter->StartRoutine(waiter->Commit(from, dir / "addon", &gate));
  test->Destroy(waiter->object());
  test.Frames(1);
  gate.Open();
  // The task handle went with the routine, so the file itself is the only sign that the commit
  // ran.
  ASSERT_TRUE(test.RunUntil([&] { return std::filesystem::exists(dir / "addon"); }));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"addon"}));
}

// Opens the gates when it is destroyed: what a computation dropped unstarted does with its inputs.
struct OpensWhenGone {
  explicit OpensWhenGone(std::vector<Gate*> toOpen) : gates(std::move(toOpen)) {}
  // A copy would open the gates when it was destroyed, while the original still holds them.
  OpensWhenGone(const OpensWhenGone&) = delete;
  OpensWhenGone& operator=(const OpensWhenGone&) = delete;
  ~OpensWhenGone() {
    for (Gate* gate : gates) gate->Open();
  }
  std::vector<Gate*> gates;
};

TEST(BackgroundWorkerEnd, ACommitAskedForBeforeTheEngineEndsIsCarriedOutWhileComputationsAreDropped) {
  TempDir dir;
  const std::string from = dir.Write(".addon.part", std::vector<uint8_t>{1, 2, 3});
  // These stand outside the block because work refers to them until the engine has ended.
  std::atomic<bool> computed{false};
  Gate disk;
  Gate compute;
  {
    TestEngine ending;
    // Both lanes are busy, so the commit and the computation wait in line when the engine goes.
    RunInBackground(ending.engine(), BackgroundLane::Disk, [&disk] { return disk.Wait(); });
    RunInBackground(ending.engine(), BackgroundLane::Disk, [from, to = dir / "addon"] {
      std::filesystem::rename(from, to);
      return 0;
    });
    RunInBackground(ending.engine(), [&compute] { return compute.Wait(); });
    // Dropped, its inputs go and let the held work end; run, it would first wait for the gates in vain.
    auto opener = std::make_shared<OpensWhenGone>(std::vector<Gate*>{&disk, &compute});
    // The function holds the only reference to opener. Dropping it unrun opens both gates, which
    // ends the held disk work and lets the rename behind it go ahead.
    RunInBackground(ending.engine(), [&computed, opener = std::move(opener)] {
      computed = true;
      return 0;
    });
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"addon"}));
  EXPECT_FALSE(computed);
}

}  // namespace
}  // namespace kribble
