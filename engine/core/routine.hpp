// Routine: a resumable routine (a C++20 coroutine) started on a behaviour, and what it can wait on.
//
// A routine owns its coroutine frame. Started with Behaviour::StartRoutine, its first step runs inside
// that call; it then suspends on one of the awaitables below and the engine resumes it in the routine
// step of a later frame. co_await on another Routine runs that one as a nested step and resumes the
// caller when it ends.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace kribble {

class Behaviour;
struct RoutineState;

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }

  // Destroys the frame (and with it every nested routine and local it holds).
  void Reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

  // Nested routine: runs now as part of the caller's step; the caller goes on when it ends.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().state = parent.promise().state;
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  NestedAwaiter operator co_await() & noexcept { return {handle_}; }
  NestedAwaiter operator co_await() && noexcept { return {handle_}; }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

// Handle of a started routine; it does not own the routine and reads as finished once it is gone.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)), assigned_(true) {}
  // True while the routine has neither finished nor been stopped.
  bool running() const;
  // False until a started routine's handle is stored here; finishing does not change it.
  bool holdsRoutine() const { return assigned_; }
  const std::weak_ptr<RoutineState>& state() const { return state_; }

 private:
  std::weak_ptr<RoutineState> state_;
  bool assigned_ = false;
};

// Waits until the next frame's routine step.
struct NextFrame {
  bool await_ready() noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() noexcept {}
};

// Waits for a span of game time; scaled, so it stands still while the time scale is 0.
struct WaitSeconds {
  explicit WaitSeconds(float seconds) : seconds(seconds) {}
  float seconds;
  bool await_ready() noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() noexcept {}
};

// Waits for a span of real time, unaffected by the time scale.
struct WaitRealSeconds {
  explicit WaitRealSeconds(float seconds) : seconds(seconds) {}
  float seconds;
  bool await_ready() noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() noexcept {}
};

// Waits until a predicate holds; it is tested once per frame in the routine step.
// The predicate must own nothing (capture plain pointers or values): g++ 12 may destroy a co_await
// operand twice, which would release an owning capture such as a shared_ptr twice.
template <class Predicate>
struct WaitUntil {
  static_assert(std::is_trivially_destructible_v<Predicate>,
                "WaitUntil's predicate must be trivially destructible: capture raw pointers, not owners");
  explicit WaitUntil(Predicate p) : predicate(std::move(p)) {}
  Predicate predicate;
  bool await_ready() noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() noexcept {}
};

// Waits while a predicate holds.
template <class Predicate>
auto WaitWhile(Predicate p) {
  return WaitUntil([p = std::move(p)]() mutable { return !p(); });
}

}  // namespace kribble

#include "engine/core/routine_state.hpp"
