// BackgroundWorker: runs jobs off the main thread, one lane for computations and one for the disk, and
// hands each finished one back to the main thread in the frame's poll step.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/backend_poller.hpp"

namespace kribble {

class Engine;

// Each lane has a thread of its own, so an fsync never waits behind a long parse, nor a parse behind
// a slow disk.
enum class BackgroundLane {
  Compute,  // decoding, parsing, listing
  Disk,     // flushes, renames, removals
};

class BackgroundWorker final : public BackendPoller {
 public:
  class Job {
   public:
    virtual ~Job() = default;
    // On the lane's thread.
    virtual void Run() = 0;
    // On the main thread, in the poll step after Run ended.
    virtual void Deliver() = 0;
  };

  BackgroundWorker();
  // Computations not yet started are dropped; disk work already given still runs to its end, so a
  // commit that was asked for still happens. Nothing more is delivered.
  ~BackgroundWorker() override;
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // The engine's worker, made on first use.
  static BackgroundWorker& Of(Engine& engine);

  // A lane runs its jobs one at a time, in the order given.
  void Enqueue(BackgroundLane lane, std::shared_ptr<Job> job);
  void Poll() override;

 private:
  struct Lane {
    std::deque<std::shared_ptr<Job>> queue;
    std::condition_variable wake;
    std::thread thread;
  };
  void Loop(Lane& lane);

  std::mutex mutex_;
  std::array<Lane, 2> lanes_;
  std::vector<std::shared_ptr<Job>> finished_;
  std::atomic<bool> anyFinished_{false};
  std::vector<std::shared_ptr<Job>> delivering_;  // the poll step's own list, kept to reuse its storage
  bool stopping_ = false;
  // The library pages are let go of by whichever lane is idle when they are due.
  bool letGoDue_ = false;
  std::chrono::steady_clock::time_point lastLetGo_;
  int letGoCount_ = 0;
  std::chrono::nanoseconds workSinceLetGo_{};  // CPU time of the jobs run since the last let-go
};

}  // namespace kribble
