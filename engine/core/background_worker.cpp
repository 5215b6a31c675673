#include "engine/core/background_worker.hpp"

#include "engine/core/engine.hpp"

namespace kribble {

BackgroundWorker::BackgroundWorker() : thread_([this] { Loop(); }) {}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

BackgroundWorker& BackgroundWorker::Of(Engine& engine) {
  if (BackgroundWorker* worker = engine.Find<BackgroundWorker>()) return *worker;
  return engine.Provide(std::make_unique<BackgroundWorker>());
}

void BackgroundWorker::Enqueue(std::shared_ptr<Job> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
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

void BackgroundWorker::Loop() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job->Run();
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(job));
  }
}

}  // namespace kribble
