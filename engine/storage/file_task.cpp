/*
 * Runs the work on a detached thread; the release store to done_ comes after result_, so whoever
 * sees done() also sees the result.
 */
#include "engine/storage/file_task.hpp"

#include <thread>

namespace kribble {

std::shared_ptr<FileTask> FileTask::Start(std::function<Status()> work) {
  std::shared_ptr<FileTask> task(new FileTask());
  std::thread([task, work = std::move(work)] {
    task->result_ = work();
    task->done_.store(true, std::memory_order_release);
  }).detach();
  return task;
}

}  // namespace kribble
