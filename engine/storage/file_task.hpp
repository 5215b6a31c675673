// FileTask: file work (flushes, renames, removals) run on a thread of its own while a routine waits,
// so that no frame waits for the disk.
//
//   auto task = FileTask::Start([=] { return Storage::CommitFile(from, to); });
//   co_await WaitForFileTask(*task);
//   if (!task->result()) ...
//
// The thread holds its own reference to the task, so a routine stopped meanwhile loses nothing: the
// work still ends as it would have.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "engine/core/result.hpp"
#include "engine/core/routine.hpp"

namespace kribble {

class FileTask {
 public:
  static std::shared_ptr<FileTask> Start(std::function<Status()> work);

  bool done() const { return done_.load(std::memory_order_acquire); }
  // Meaningful once done.
  const Status& result() const { return result_; }

 private:
  FileTask() = default;
  Status result_;
  std::atomic<bool> done_{false};
};

// A routine wait that ends in the first routine step after the task is done. It holds a plain
// pointer (see WaitForRequest): the routine's own local keeps the task alive.
struct WaitForFileTask {
  explicit WaitForFileTask(const FileTask& task) : task(&task) {}
  const FileTask* task;

  bool await_ready() noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept {
    RoutineState* s = h.promise().state;
    s->BeginWait(RoutineState::Wait::Predicate, h);
    s->predicate = [](void* context) { return static_cast<const FileTask*>(context)->done(); };
    s->predicateContext = const_cast<FileTask*>(task);
  }
  void await_resume() noexcept {}
};

}  // namespace kribble
