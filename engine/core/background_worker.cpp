#include "engine/core/background_worker.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <ctime>

#include "engine/core/engine.hpp"
#include "engine/core/library_pages.hpp"
#include "engine/core/thread_name.hpp"

namespace kribble {

namespace {

// A lane that has been idle this long after work gives the memory freed meanwhile back to the system
// (glibc keeps freed pages of its heaps, those of the other threads' arenas too, until trimmed).
constexpr std::chrono::seconds kTrimAfter{1};
// Then it lets go of the library pages the work and what came before it touched: most are not needed
// again soon, and those that are come back from the page cache. Not more often than this, as what the
// frames run comes back each time (a few milliseconds), and work may come every second for a while.
constexpr std::chrono::seconds kLetGoEvery{5};
// After the first, only work that ran this long since the last let-go asks for one: a few renames of
// cached media (a video a second on a first launch) touch hardly a page, and a let-go would mostly
// drop what the frames run, to be mapped back at once.
constexpr std::chrono::milliseconds kLetGoWork{1};

std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

BackgroundWorker::BackgroundWorker() {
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

void BackgroundWorker::Poll() {
  // Most frames find nothing: a read, not a lock the lanes write to.
  if (!anyFinished_.load(std::memory_order_acquire)) return;
  {
    std::lock_guard lock(mutex_);
    anyFinished_.store(false, std::memory_order_relaxed);
    delivering_.swap(finished_);
  }
  for (auto& job : delivering_) job->Deliver();
  delivering_.clear();
}

void BackgroundWorker::Loop(Lane& lane) {
  bool worked = false;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      auto woken = [&] { return stopping_ || !lane.queue.empty(); };
      if (worked && !lane.wake.wait_for(lock, kTrimAfter, woken)) {
        // Results are delivered in a frame's poll step, so what they freed is free by now.
        worked = false;
        // A let-go since covered what the work touched.
        if (letGoCount_ == 0 || workSinceLetGo_ >= kLetGoWork) letGoDue_ = true;
        lock.unlock();
        GiveBackFreedMemory();
        continue;
      }
      if (letGoDue_ && !lane.wake.wait_until(lock, lastLetGo_ + kLetGoEvery, woken) && letGoDue_) {
        letGoDue_ = false;
        lastLetGo_ = std::chrono::steady_clock::now();
        ++letGoCount_;
        workSinceLetGo_ = {};
        lock.unlock();
        LetGoOfLibraryPages();
        continue;
      }
      lane.wake.wait(lock, woken);
      // Stopping empties the compute lane at once and lets the disk lane finish what it was given.
      if (lane.queue.empty()) return;
      job = std::move(lane.queue.front());
      lane.queue.pop_front();
    }
    const auto cpuBefore = ThreadCpuTime();
    job->Run();
    const auto ran = ThreadCpuTime() - cpuBefore;
    worked = true;
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
    anyFinished_.store(true, std::memory_order_release);
    workSinceLetGo_ += ran;
  }
}

}  // namespace kribble
