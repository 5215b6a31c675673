// The work budget: a routine goes on at once while its budget lasts, waits for the next frame once it
// is spent, and only a wait starts the budget again.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/work_budget.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

class Worker final : public ComponentOf<Worker> {
 public:
  static constexpr const char* kTypeName = "Worker";
  std::vector<uint64_t> frames;  // the frame in which each item was done

  // Items of 2 ms each against a budget of 5 ms.
  Routine Items(int count) {
    WorkBudget budget(std::chrono::milliseconds(5));
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      frames.push_back(engine().clock().frameCount());
      co_await budget.NextFrameIfSpent();
    }
  }
};

TEST(WorkBudget, ARunGoesOnWhileTheBudgetLastsAndWaitsAFrameOnceItIsSpent) {
  testing::TestEngine test;
  Worker* worker = nullptr;
  test.Build([&](Engine& e) { worker = &e.CreateObject("Worker").AddComponent<Worker>(); });
  worker->StartRoutine(worker->Items(9));
  test.Frames(10);
  ASSERT_EQ(worker->frames.size(), 9u);
  // Three items (6 ms) spend the budget; checks that do not wait must not start it again, or the
  // whole run would land in one frame.
  std::vector<int> perFrame;
  for (size_t i = 0; i < worker->frames.size(); ++i) {
    if (i == 0 || worker->frames[i] != worker->frames[i - 1]) perFrame.push_back(0);
    ++perFrame.back();
  }
  EXPECT_GE(perFrame.size(), 3u);
  for (int items : perFrame) EXPECT_LE(items, 3);
}

}  // namespace
}  // namespace kribble
