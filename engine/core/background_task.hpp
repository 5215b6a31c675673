// BackgroundTask: a pure function run on the engine's worker thread, whose result a routine waits for.
//
//   auto task = RunInBackground(engine(), [text = std::move(text)] { return Parse(text); });
//   co_await WaitForTask(task);   (engine/core/wait_for_task.hpp)
//   Result<Parsed> parsed = task.Take();
//
// The function must touch nothing the main thread uses: it gets its inputs by value and hands back
// its result. The result is marked done in the poll step, so a waiting routine resumes in that
// frame's routine step. A task dropped before it ends is still run; its result is thrown away.
#pragma once

#include <cassert>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/background_worker.hpp"
#include "engine/core/result.hpp"

namespace kribble {

namespace detail {

template <class T>
struct TaskState {
  std::optional<T> result;  // written on the worker, read after delivery
  std::string failure;
  bool done = false;  // main thread only
};

template <class T, class F>
class TaskJob final : public BackgroundWorker::Job {
 public:
  TaskJob(std::shared_ptr<TaskState<T>> state, F work) : state_(std::move(state)), work_(std::move(work)) {}
  void Run() override {
    try {
      state_->result.emplace(work_());
    } catch (const std::exception& e) {
      state_->failure = e.what();
    }
    // The inputs go now, on the worker, rather than with the job on the main thread.
    F spent = std::move(work_);
    (void)spent;
  }
  void Deliver() override { state_->done = true; }

 private:
  std::shared_ptr<TaskState<T>> state_;
  F work_;
};

template <class T, class F, class Then>
class CallbackJob final : public BackgroundWorker::Job {
 public:
  CallbackJob(F work, Then then) : work_(std::move(work)), then_(std::move(then)) {}
  void Run() override {
    try {
      result_.emplace(work_());
    } catch (const std::exception& e) {
      failure_ = e.what();
    }
    F spent = std::move(work_);
    (void)spent;
  }
  void Deliver() override {
    if (result_) {
      then_(Result<T>(std::move(*result_)));
    } else {
      then_(Result<T>(Error{"background work failed: " + failure_}));
    }
  }

 private:
  F work_;
  Then then_;
  std::optional<T> result_;
  std::string failure_;
};

}  // namespace detail

template <class T>
class BackgroundTask {
 public:
  BackgroundTask() = default;
  explicit BackgroundTask(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  bool valid() const { return static_cast<bool>(state_); }
  // Main thread: true from the poll step in which the function's result arrived.
  bool isDone() const { return state_ && state_->done; }
  // The result, once; an error when the function threw (out of memory, for one).
  Result<T> Take() {
    assert(isDone() && "BackgroundTask::Take before the result arrived");
    if (!state_->result) return Error{"background work failed: " + state_->failure};
    return std::move(*state_->result);
  }

  // What a routine's wait looks at; the task (the routine's local) keeps it alive.
  const bool* doneFlag() const { return &state_->done; }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// Starts work on the engine's worker thread.
template <class F>
auto RunInBackground(Engine& engine, F work) -> BackgroundTask<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  auto state = std::make_shared<detail::TaskState<T>>();
  BackgroundWorker::Of(engine).Enqueue(std::make_shared<detail::TaskJob<T, F>>(state, std::move(work)));
  return BackgroundTask<T>(std::move(state));
}

// Starts work on the engine's worker thread; then(Result<T>) gets its result on the main thread, in
// the poll step, for work that no routine waits on.
template <class F, class Then>
void RunInBackground(Engine& engine, F work, Then then) {
  using T = std::invoke_result_t<F&>;
  BackgroundWorker::Of(engine).Enqueue(
      std::make_shared<detail::CallbackJob<T, F, Then>>(std::move(work), std::move(then)));
}

}  // namespace kribble
