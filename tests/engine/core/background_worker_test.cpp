// The worker's lanes give back freed memory once they have been idle a while, and work that comes
// in a trickle pays for a give-back only every so often, whichever lane it runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/background_worker.hpp"

namespace kribble {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class NoWork final : public BackgroundWorker::Job {
 public:
  void Run() override {}
  void Deliver() override {}
};

// The times of the give-backs, as the worker's lanes run them.
class GiveBacks {
 public:
  BackgroundWorker::GiveBack Timing(milliseconds afterIdle, milliseconds atMostEvery) {
    return {afterIdle, atMostEvery, [this] {
              std::lock_guard lock(mutex_);
              times_.push_back(Clock::now());
            }};
  }
  std::vector<Clock::time_point> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }
  size_t count() { return times().size(); }
  // Waits up to `limit` for more than `than` give-backs.
  bool MoreThan(size_t than, milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (count() <= than && Clock::now() < end) std::this_thread::sleep_for(milliseconds(5));
    return count() > than;
  }

 private:
  std::mutex mutex_;
  std::vector<Clock::time_point> times_;
};

TEST(BackgroundWorkerGiveBack, AfterWorkOnEitherLaneOneGiveBackFollowsOnceBothAreIdle) {
  GiveBacks giveBacks;
  BackgroundWorker worker(giveBacks.Timing(milliseconds(100), milliseconds(100)));
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(giveBacks.count(), 0u) << "nothing was worked, so nothing is given back";
  worker.Enqueue(BackgroundLane::Disk, std::make_shared<NoWork>());
  worker.Enqueue(BackgroundLane::Compute, std::make_shared<NoWork>());
  ASSERT_TRUE(giveBacks.MoreThan(0, milliseconds(5000)));
  std::this_thread::sleep_for(milliseconds(400));
  EXPECT_EQ(giveBacks.count(), 1u) << "one give-back covers what both lanes freed";
}

TEST(BackgroundWorkerGiveBack, ATrickleOfJobsIsGivenBackAtMostOnceEveryWhileAndOnceMoreAfterItsLast) {
  GiveBacks giveBacks;
  const milliseconds afterIdle(60), atMostEvery(600);
  BackgroundWorker worker(giveBacks.Timing(afterIdle, atMostEvery));
  // Each pause is longer than the idle time that starts a give-back, on alternating lanes.
  const auto start = Clock::now();
  Clock::time_point lastJob;
  for (int i = 0; i < 16; ++i) {
    if (i > 0) std::this_thread::sleep_for(milliseconds(120));
    lastJob = Clock::now();
    worker.Enqueue(i % 2 ? BackgroundLane::Disk : BackgroundLane::Compute, std::make_shared<NoWork>());
  }
  // Without the spacing, every pause would end in one.
  EXPECT_LE(giveBacks.count(), static_cast<size_t>((Clock::now() - start) / atMostEvery) + 1);
  std::this_thread::sleep_for(atMostEvery + afterIdle + milliseconds(300));
  const std::vector<Clock::time_point> times = giveBacks.times();
  ASSERT_GE(times.size(), 2u);
  EXPECT_GE(times.back(), lastJob + afterIdle) << "the last job's memory is given back too";
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], atMostEvery - milliseconds(20)) << "give-backs " << i - 1 << " and " << i;
  }
  std::this_thread::sleep_for(atMostEvery + milliseconds(200));
  EXPECT_EQ(giveBacks.count(), times.size()) << "nothing more was worked";
}

}  // namespace
}  // namespace kribble
