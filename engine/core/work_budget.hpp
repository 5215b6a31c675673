// WorkBudget: the real time a routine may spend in one step on a long run of cheap items before it
// waits for the next frame, so no frame stalls however long the run.
//
//   WorkBudget budget(std::chrono::milliseconds(8));
//   for (...) {
//     ...
//     co_await budget.NextFrameIfSpent();
//   }
//
// After any other wait, Restart() starts the count again.
#pragma once

#include <chrono>

#include "engine/core/routine.hpp"

namespace kribble {

class WorkBudget {
 public:
  using Clock = std::chrono::steady_clock;
  explicit WorkBudget(Clock::duration allowance) : allowance_(allowance), start_(Clock::now()) {}

  bool Spent() const { return Clock::now() - start_ >= allowance_; }
  void Restart() { start_ = Clock::now(); }

  // Goes on at once while the budget lasts; otherwise waits for the next frame and starts it again.
  // It holds a plain pointer, as every co_await operand must (see WaitUntil).
  struct Awaiter {
    WorkBudget* budget;
    bool waited = false;
    bool await_ready() noexcept { return !budget->Spent(); }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> h) noexcept {
      waited = true;
      NextFrame::Begin(StateOf(h), h);
    }
    // Called whether or not the routine waited; only a wait starts the budget again.
    void await_resume() noexcept {
      if (waited) budget->Restart();
    }
  };
  Awaiter NextFrameIfSpent() { return Awaiter{this}; }

 private:
  Clock::duration allowance_;
  Clock::time_point start_;
};

}  // namespace kribble
