// BackgroundWorker: runs jobs on a worker thread of its own and hands each finished one back to the
// main thread in the frame's poll step.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/backend_poller.hpp"

namespace kribble {

class Engine;

class BackgroundWorker final : public BackendPoller {
 public:
  class Job {
   public:
    virtual ~Job() = default;
    // On the worker thread.
    virtual void Run() = 0;
    // On the main thread, in the poll step after Run ended.
    virtual void Deliver() = 0;
  };

  BackgroundWorker();
  // Waits for the job at hand; jobs not yet started are dropped undelivered.
  ~BackgroundWorker() override;
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // The engine's worker, made on first use.
  static BackgroundWorker& Of(Engine& engine);

  // Jobs run one at a time, in the order given.
  void Enqueue(std::shared_ptr<Job> job);
  void Poll() override;

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::shared_ptr<Job>> finished_;
  std::vector<std::shared_ptr<Job>> delivering_;  // the poll step's own list, kept to reuse its storage
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kribble
