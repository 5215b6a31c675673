// An idle lane lets go of the library pages: a second after its work, then not more often than every
// five seconds, however often work comes.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/background_worker.hpp"
#include "tests/support/resident_page.hpp"

namespace kribble {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using testing::Resident;

const unsigned char* const kWatched = testing::WatchedPage(3);

void Touch() { ASSERT_EQ(testing::ReadByte(kWatched), 3); }

// A job that keeps its thread busy for `cpu` of its own time (a decode), or next to nothing (a rename).
struct Work final : BackgroundWorker::Job {
  explicit Work(milliseconds cpu) : cpu(cpu) {}
  void Run() override {
    const auto start = ThreadCpu();
    volatile unsigned long sink = 0;
    while (ThreadCpu() - start < cpu) sink = sink + 1;
    ran = true;
  }
  void Deliver() override {}
  static std::chrono::nanoseconds ThreadCpu() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
  const milliseconds cpu;
  std::atomic<bool> ran{false};
};

void RunJob(BackgroundWorker& worker, BackgroundLane lane, milliseconds cpu = milliseconds(5)) {
  auto job = std::make_shared<Work>(cpu);
  worker.Enqueue(lane, job);
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (!job->ran && Clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  ASSERT_TRUE(job->ran) << "the job did not run within 5 s";
}

// The time the page went, or the end of the wait when it did not.
Clock::time_point WaitUntilGone(Clock::duration longest) {
  const auto until = Clock::now() + longest;
  while (Resident(kWatched) && Clock::now() < until) std::this_thread::sleep_for(milliseconds(10));
  return Clock::now();
}

TEST(IdleLane, LetsGoOfLibraryPagesAfterWorkAtMostEveryFiveSeconds) {
  ASSERT_EQ(sysconf(_SC_PAGESIZE), static_cast<long>(testing::kPageBytes));
  BackgroundWorker worker;
  Touch();
  ASSERT_TRUE(Resident(kWatched));
  RunJob(worker, BackgroundLane::Disk);
  const auto first = WaitUntilGone(std::chrono::seconds(4));
  ASSERT_FALSE(Resident(kWatched)) << "not let go of within 4 s of the work";

  // Work again at once, on the other lane: its second of idleness passes, the pages stay.
  Touch();
  RunJob(worker, BackgroundLane::Compute);
  std::this_thread::sleep_for(milliseconds(2000));
  // (Unless this thread slept far longer than asked, on a loaded machine.)
  if (Clock::now() - first < milliseconds(4500)) {
    EXPECT_TRUE(Resident(kWatched)) << "let go of again too soon";
  }

  // And go five seconds after the first time.
  const auto second = WaitUntilGone(std::chrono::seconds(6));
  EXPECT_FALSE(Resident(kWatched)) << "not let go of again within 6 s";
  EXPECT_GE(second - first, milliseconds(4900));
}

TEST(IdleLane, WorkThatEndedBeforeALetGoIsNotLetGoOfAgainLater) {
  BackgroundWorker worker;
  Touch();
  RunJob(worker, BackgroundLane::Disk);
  // The other lane's job ends before the let-go that follows the first, and its own idle second after it.
  std::this_thread::sleep_for(milliseconds(400));
  RunJob(worker, BackgroundLane::Compute);
  const auto secondJobEnded = Clock::now();
  const auto first = WaitUntilGone(std::chrono::seconds(4));
  ASSERT_FALSE(Resident(kWatched)) << "not let go of within 4 s of the work";
  Touch();
  std::this_thread::sleep_for(milliseconds(6500));
  // (Unless, on a loaded machine, the second job ended only when the pages were let go of.)
  if (secondJobEnded + milliseconds(100) < first) {
    EXPECT_TRUE(Resident(kWatched)) << "let go of again without work since the first time";
  }
}

TEST(IdleLane, JobsThatDidHardlyAnythingSinceTheFirstLetGoAskForNoOther) {
  BackgroundWorker worker;
  Touch();
  RunJob(worker, BackgroundLane::Disk);
  WaitUntilGone(std::chrono::seconds(4));
  ASSERT_FALSE(Resident(kWatched)) << "not let go of within 4 s of the work";
  Touch();
  // Renames of arriving media, a second and a bit apart, then quiet past the five seconds.
  for (int i = 0; i < 4; ++i) {
    RunJob(worker, i % 2 ? BackgroundLane::Disk : BackgroundLane::Compute, milliseconds(0));
    std::this_thread::sleep_for(milliseconds(1100));
  }
  std::this_thread::sleep_for(milliseconds(2500));
  EXPECT_TRUE(Resident(kWatched)) << "let go of again after jobs that did next to nothing";
}

}  // namespace
}  // namespace kribble
