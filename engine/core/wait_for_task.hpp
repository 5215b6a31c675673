// WaitForTask: a routine wait that ends once a background task's result has been delivered.
#pragma once

#include "engine/core/background_task.hpp"
#include "engine/core/routine.hpp"

namespace kribble {

// A routine wait that ends in the routine step of the frame whose poll step delivered the result.
// It holds a plain pointer (see WaitForRequest): the routine's own task local keeps the state alive.
struct WaitForTask {
  template <class T>
  explicit WaitForTask(const BackgroundTask<T>& task) : done(task.doneFlag()) {}
  const bool* done;

  bool await_ready() noexcept { return false; }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> h) noexcept {
    RoutineState* s = &StateOf(h);
    s->BeginWait(RoutineState::Wait::Predicate, h);
    s->predicate = [](void* context) { return *static_cast<const bool*>(context); };
    s->predicateContext = const_cast<bool*>(done);
  }
  void await_resume() noexcept {}
};

}  // namespace kribble
