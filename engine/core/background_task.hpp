// BackgroundTask: a function run on the engine's background worker, whose result a routine waits for.
//
//   auto task = RunInBackground(engine(), [text = std::move(text)] { return Parse(text); });
//   co_await WaitForTask(task);   (engine/core/wait_for_task.hpp)
//   Result<Parsed> parsed = task.Take();
//
//   auto commit = RunInBackground(engine(), BackgroundLane::Disk, [=] { return Storage::CommitFile(from, to); });
//   co_await WaitForTask(commit);
//   Status committed = commit.Take();
//
// The function must touch nothing the main thread uses: it gets its inputs by value and hands back
// its result. The result is marked done in the poll step, so a waiting routine resumes in that
// frame's routine step. A task dropped before it ends is still run (a routine stopped meanwhile loses
// nothing: a commit still renames); its result is thrown away.
#pragma once

#include <cassert>
#include <concepts>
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
  // Work that can fail gives its Status as it is; anything else comes wrapped in a Result.
  using Taken = std::conditional_t<std::is_same_v<T, Status>, Status, Result<T>>;

  std::optional<T> result;  // written on the worker, read after delivery
  std::string failure;
  bool done = false;  // main thread only

  // The result, once; an error when the function threw (out of memory, for one).
  Taken Take() {
    if (!result) return Error{"background work failed: " + failure};
    return std::move(*result);
  }
};

// Delivered(state) runs in the poll step, once the state holds the result.
template <class T, class F, class Delivered>
class TaskJob final : public BackgroundWorker::Job {
 public:
  TaskJob(std::shared_ptr<TaskState<T>> state, F work, Delivered delivered)
      : state_(std::move(state)), work_(std::move(work)), delivered_(std::move(delivered)) {}
  void Run() override {
    try {
      state_->result.emplace(work_());
    } catch (const std::exception& e) {
      state_->failure = e.what();
    } catch (...) {
      // Whatever is thrown must not end the worker thread, and with it the process.
      state_->failure = "an unknown error";
    }
    // The inputs go now, on the worker, rather than with the job on the main thread.
    F spent = std::move(work_);
    (void)spent;
  }
  void Deliver() override {
    state_->done = true;
    delivered_(*state_);
  }

 private:
  std::shared_ptr<TaskState<T>> state_;
  F work_;
  Delivered delivered_;
};

template <class T, class F, class Delivered>
void Enqueue(Engine& engine, BackgroundLane lane, std::shared_ptr<TaskState<T>> state, F work, Delivered delivered) {
  BackgroundWorker::Of(engine).Enqueue(
      lane, std::make_shared<TaskJob<T, F, Delivered>>(std::move(state), std::move(work), std::move(delivered)));
}

}  // namespace detail

template <class T>
class BackgroundTask {
 public:
  BackgroundTask() = default;
  explicit BackgroundTask(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  bool valid() const { return static_cast<bool>(state_); }
  // Main thread: true from the poll step in which the function's result arrived.
  bool isDone() const { return state_ && state_->done; }
  // The result, once: a Result<T>, or for work that gives a Status that Status; an error when the
  // function threw (out of memory, for one).
  typename detail::TaskState<T>::Taken Take() {
    assert(isDone() && "BackgroundTask::Take before the result arrived");
    return state_->Take();
  }

  // What a routine's wait looks at; the task (the routine's local) keeps it alive.
  const bool* doneFlag() const { return &state_->done; }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// Starts work on a lane of the engine's background worker.
template <class F>
  requires std::invocable<F&>
auto RunInBackground(Engine& engine, BackgroundLane lane, F work) -> BackgroundTask<std::invoke_result_t<F&>> {
  using T = std::invoke_result_t<F&>;
  auto state = std::make_shared<detail::TaskState<T>>();
  detail::Enqueue(engine, lane, state, std::move(work), [](detail::TaskState<T>&) {});
  return BackgroundTask<T>(std::move(state));
}

// Starts a computation.
template <class F>
  requires std::invocable<F&>
auto RunInBackground(Engine& engine, F work) -> BackgroundTask<std::invoke_result_t<F&>> {
  return RunInBackground(engine, BackgroundLane::Compute, std::move(work));
}

// Starts work on a lane; then gets what Take gives on the main thread, in the poll step, for work
// that no routine waits on.
template <class F, class Then>
  requires std::invocable<F&>
void RunInBackground(Engine& engine, BackgroundLane lane, F work, Then then) {
  using T = std::invoke_result_t<F&>;
  detail::Enqueue(engine, lane, std::make_shared<detail::TaskState<T>>(), std::move(work),
                  [then = std::move(then)](detail::TaskState<T>& state) mutable { then(state.Take()); });
}

// The same for a computation.
template <class F, class Then>
  requires std::invocable<F&>
void RunInBackground(Engine& engine, F work, Then then) {
  RunInBackground(engine, BackgroundLane::Compute, std::move(work), std::move(then));
}

}  // namespace kribble
