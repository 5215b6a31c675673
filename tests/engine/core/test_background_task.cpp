// Background tasks: a function runs on the worker thread; the routine that waits on it resumes in the
// routine step of the frame whose poll step delivered the result.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/background_task.hpp"
#include "engine/core/wait_for_task.hpp"
#include "engine/core/engine.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

using testing::TestEngine;

class Waiter final : public ComponentOf<Waiter> {
 public:
  static constexpr const char* kTypeName = "Waiter";
  std::vector<std::string> steps;
  std::thread::id workThread;
  uint64_t suspendedInFrame = 0;
  uint64_t resumedInFrame = 0;
  std::atomic<bool>* release = nullptr;

  Routine Length(std::string text) {
    steps.push_back("start");
    // Inputs by value, outputs in the result: the function touches nothing of the component.
    auto task = RunInBackground(engine(), [text = std::move(text), release = release] {
      while (release && !release->load()) std::this_thread::yield();
      return std::make_pair(text.size(), std::this_thread::get_id());
    });
    suspendedInFrame = engine().clock().frameCount();
    co_await WaitForTask(task);
    resumedInFrame = engine().clock().frameCount();
    auto length = task.Take();
    if (length) workThread = length->second;
    steps.push_back(length ? "length " + std::to_string(length->first) : "error " + length.error());
  }

  Routine Failing() {
    auto task = RunInBackground(engine(), []() -> int { throw std::runtime_error("no room"); });
    co_await WaitForTask(task);
    auto value = task.Take();
    steps.push_back(value ? "value" : value.error());
  }

  Routine InOrder(int n) {
    std::vector<BackgroundTask<int>> tasks;
    for (int i = 0; i < n; ++i) tasks.push_back(RunInBackground(engine(), [i] { return i * i; }));
    for (auto& task : tasks) {
      co_await WaitForTask(task);
      steps.push_back(std::to_string(*task.Take()));
    }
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
  EXPECT_EQ(waiter->steps, (std::vector<std::string>{"start"}));
  // Held on the worker: frames go on and the routine keeps waiting.
  test.Frames(5);
  EXPECT_EQ(waiter->steps, (std::vector<std::string>{"start"}));
  release = true;
  ASSERT_TRUE(test.RunUntil([&] { return waiter->steps.size() == 2; }));
  EXPECT_EQ(waiter->steps[1], "length 12");
  EXPECT_NE(waiter->workThread, std::this_thread::get_id());
  EXPECT_GT(waiter->resumedInFrame, waiter->suspendedInFrame + 5);
}

TEST_F(BackgroundTaskTest, AFunctionThatThrowsGivesAnErrorInsteadOfAResult) {
  waiter->StartRoutine(waiter->Failing());
  ASSERT_TRUE(test.RunUntil([&] { return !waiter->steps.empty(); }));
  EXPECT_EQ(waiter->steps, (std::vector<std::string>{"background work failed: no room"}));
}

TEST_F(BackgroundTaskTest, ResultsArriveInTheOrderTheWorkWasGiven) {
  waiter->StartRoutine(waiter->InOrder(4));
  ASSERT_TRUE(test.RunUntil([&] { return waiter->steps.size() == 4; }));
  EXPECT_EQ(waiter->steps, (std::vector<std::string>{"0", "1", "4", "9"}));
}

TEST_F(BackgroundTaskTest, ARoutineStoppedWhileItsWorkRunsLeavesTheResultToBeDropped) {
  std::atomic<bool> release{false};
  waiter->release = &release;
  waiter->StartRoutine(waiter->Length("gone"));
  test->Destroy(waiter->object());
  test.Frames(1);
  release = true;
  // A later task on the same worker is delivered, so the dropped one has been through as well.
  auto after = RunInBackground(test.engine(), [] { return 7; });
  ASSERT_TRUE(test.RunUntil([&] { return after.isDone(); }));
  EXPECT_EQ(*after.Take(), 7);
}

}  // namespace
}  // namespace kribble
