#include "engine/core/background_worker.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/core/library_pages.hpp"
#include "engine/core/thread_name.hpp"

namespace kribble {

namespace {

// Once the lanes have been idle a while after work, the memory freed meanwhile goes back to the system
// (glibc keeps freed pages of its heaps, those of the other threads' arenas too, until trimmed), and
// the library pages the work and what came before it touched are let go of: most are not needed again
// soon, and those that are come back from the page cache.
void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  LetGoOfLibraryPages();
}

}  // namespace

// A give-back costs milliseconds, and the frames then fault back in the library pages they run: work
// that comes in a trickle (a medium a second on a first launch) pays for one every few seconds only.
BackgroundWorker::BackgroundWorker() : BackgroundWorker(GiveBack{.run = GiveBackFreedMemory}) {}

BackgroundWorker::BackgroundWorker(GiveBack giveBack) : giveBack_(std::move(giveBack)) {
  for (size_t i = 0; i < lanes_.size(); ++i) {
    lanes_[i].thread = std::thread([this, &lane = lanes_[i], i] {
      NameThisThread(static_cast<BackgroundLane>(i) == BackgroundLane::Disk ? "disk lane" : "compute lane");
      Loop(lane);
    });
  }
}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    lanes_[static_cast<size_t>(BackgroundLane::Compute)].queue.clear();
  }
  for (Lane& lane : lanes_) {
    lane.wake.notify_all();
    lane.thread.join();
  }
}

BackgroundWorker& BackgroundWorker::Of(Engine& engine) {
  if (BackgroundWorker* worker = engine.Find<BackgroundWorker>()) return *worker;
  return engine.Provide(std::make_unique<BackgroundWorker>());
}

void BackgroundWorker::Enqueue(BackgroundLane which, std::shared_ptr<Job> job) {
  Lane& lane = lanes_[static_cast<size_t>(which)];
  {
    std::lock_guard lock(mutex_);
    lane.queue.push_back(std::move(job));
  }
  lane.wake.notify_one();
}

BackgroundWorker::Clock::time_point BackgroundWorker::GiveBackTime() const {
  return std::max(lastWork_ + giveBack_.afterIdle, lastGiveBack_ + giveBack_.atMostEvery);
}

void BackgroundWorker::Poll() {
  {
    std::lock_guard lock(mutex_);
    if (finished_.empty()) return;
    delivering_.swap(finished_);
  }
  for (auto& job : delivering_) job->Deliver();
  delivering_.clear();
}

void BackgroundWorker::Loop(Lane& lane) {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      auto woken = [&] { return stopping_ || !lane.queue.empty(); };
      // Either lane gives back what both freed, once both have been idle a while.
      if (giveBackDue_ && !lane.wake.wait_until(lock, GiveBackTime(), woken)) {
        if (giveBackDue_ && Clock::now() >= GiveBackTime()) {
          // Results are delivered in a frame's poll step, so what they freed is free by now.
          giveBackDue_ = false;
          lastGiveBack_ = Clock::now();
          lock.unlock();
          if (giveBack_.run) giveBack_.run();
        }
        continue;
      }
      lane.wake.wait(lock, woken);
      // Stopping empties the compute lane at once and lets the disk lane finish what it was given.
      if (lane.queue.empty()) return;
      job = std::move(lane.queue.front());
      lane.queue.pop_front();
    }
    job->Run();
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
    giveBackDue_ = true;
    lastWork_ = Clock::now();
  }
}

}  // namespace kribble
