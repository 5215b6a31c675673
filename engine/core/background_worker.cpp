#include "engine/core/background_worker.hpp"

#include "engine/core/engine.hpp"

namespace kribble {

BackgroundWorker::BackgroundWorker() {
  for (Lane& lane : lanes_) lane.thread = std::thread([this, &lane] { Loop(lane); });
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
      lane.wake.wait(lock, [&] { return stopping_ || !lane.queue.empty(); });
      // Stopping empties the compute lane at once and lets the disk lane finish what it was given.
      if (lane.queue.empty()) return;
      job = std::move(lane.queue.front());
      lane.queue.pop_front();
    }
    job->Run();
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
  }
}

}  // namespace kribble
