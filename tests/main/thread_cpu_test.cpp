// frame-stats' split of the process's CPU by thread name: a named thread's work is its own, the
// calling thread's is "main" only in the process's first thread, and a thread that starts between
// the two readings counts from zero.
#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <thread>

#include "main/thread_cpu.hpp"

namespace kribble {
namespace {

double OwnCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Keeps a CPU busy for `ms` of the calling thread's own time: on a loaded machine wall time would
// give it less.
void Spin(double ms) {
  const double until = OwnCpuMs() + ms;
  volatile unsigned long sink = 0;
  while (OwnCpuMs() < until) sink = sink + 1;
}

TEST(ThreadCpu, EachNamedThreadIsCountedUnderItsNameFromWhenItStarted) {
  const ThreadCpu before = ThreadCpuMilliseconds();
  ASSERT_TRUE(before.contains("main"));
  std::thread worker([] {
    pthread_setname_np(pthread_self(), "busy test");
    Spin(60);
    // Read while it still runs: a thread that ended is not in the listing.
    const ThreadCpu during = ThreadCpuMilliseconds();
    EXPECT_GE(during.at("busy test"), 30.0);
  });
  worker.join();
  const ThreadCpu afterWorker = ThreadCpuMilliseconds();
  EXPECT_FALSE(afterWorker.contains("busy test")) << "an ended thread is not listed";

  Spin(40);
  const ThreadCpu spent = ThreadCpuSpent(before, ThreadCpuMilliseconds());
  EXPECT_GE(spent.at("main"), 20.0);
  EXPECT_LT(spent.at("main"), 1000.0);

  const ThreadCpu started = ThreadCpuSpent({}, {{"main", 5.0}, {"web worker", 2.0}});
  EXPECT_DOUBLE_EQ(started.at("web worker"), 2.0) << "a name not there before counts from zero";
}

}  // namespace
}  // namespace kribble
