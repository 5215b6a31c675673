// OwnedThreads: no thread outlives its owner, and ended ones do not pile up.
#include "engine/core/owned_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace kribble {
namespace {

// Checks that destroying an OwnedThreads blocks until its threads' bodies have finished, and that
// Start clears away threads that have already ended. Promises and flags hold the bodies back, so
// the tests decide when a thread may end.
TEST(OwnedThreads, TheOwnerGoingWaitsForEveryThreadToEnd) {
  std::atomic<int> finished{0};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread releaser;
  {
    OwnedThreads threads;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(threads.Start([&finished, released] {
        released.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished.fetch_add(1);
      }).ok());
    }
    EXPECT_EQ(threads.count(), 3u);
    // Released from another thread, because leaving the scope blocks this one until the three
    // bodies are through.
    releaser = std::thread([&release] { release.set_value(); });
  }
  EXPECT_EQ(finished.load(), 3) << "a thread was still running after its owner went";
  releaser.join();
}

TEST(OwnedThreads, EndedThreadsAreJoinedByTheNextStart) {
  OwnedThreads threads;
  std::atomic<bool> done{false};
  ASSERT_TRUE(threads.Start([&done] { done = true; }).ok());
  while (!done) std::this_thread::yield();
  // Past its body the thread only marks itself ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::promise<void> hold;
  // Held open so that it is surely still running when counted; the count of 1 is this thread.
  ASSERT_TRUE(threads.Start([held = hold.get_future().share()] { held.wait(); }).ok());
  EXPECT_EQ(threads.count(), 1u) << "the ended thread was not joined";
  // Must come before JoinAll, which would otherwise wait forever for the held body.
  hold.set_value();
  threads.JoinAll();
  EXPECT_EQ(threads.count(), 0u);
}

}  // namespace
}  // namespace kribble
