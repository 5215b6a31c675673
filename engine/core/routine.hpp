// Routine: a resumable routine (a C++20 coroutine) started on a behaviour, and what it can wait on.
//
// A routine owns its coroutine frame. Started with Behaviour::StartRoutine, its first step runs inside
// that call; it then suspends on one of the awaitables below and the engine resumes it in the routine
// step of a later frame. co_await on another routine runs that one as a nested step and resumes the
// caller when it ends; a RoutineOf<T> hands the caller the T it co_returns:
//
//   RoutineOf<Status> Commit(...) { ...; co_return Error{"..."}; }
//   Status committed = co_await Commit(...);
//
// `Routine` is RoutineOf<void>, what behaviours start. A nested step lives in its caller's frame, so
// stopping the started routine destroys every step it is in.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kribble {

class Behaviour;
struct RoutineState;

// What every routine's promise has, whatever it returns: the started routine it belongs to, who
// awaits it, and an error it ended by.
struct RoutinePromiseBase {
  RoutineState* state = nullptr;
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  // A nested step's first run is a plain call from its caller's co_await; ending within it, the step
  // returns there and the caller goes on without a resume, so any number of steps that end at once
  // keep the stack flat even where no tail call is made (unoptimised builds).
  bool runningInline = false;
  bool endedInline = false;

  // At its end a nested routine that was waiting hands over to its caller directly (symmetric
  // transfer).
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept {
      return Finish(h.promise());
    }
    void await_resume() noexcept {}
  };

  std::suspend_always initial_suspend() noexcept { return {}; }
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }

 private:
  static std::coroutine_handle<> Finish(RoutinePromiseBase& promise) noexcept;
};

namespace detail {
template <class T>
struct RoutineValue {
  std::optional<T> value;
  void return_value(T v) { value.emplace(std::move(v)); }
  T Take() { return std::move(*value); }
};
template <>
struct RoutineValue<void> {
  void return_void() noexcept {}
  void Take() {}
};
}  // namespace detail

template <class T>
class [[nodiscard]] RoutineOf {
 public:
  struct promise_type : RoutinePromiseBase, detail::RoutineValue<T> {
    RoutineOf get_return_object() { return RoutineOf(Handle::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  RoutineOf() = default;
  RoutineOf(RoutineOf&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  RoutineOf& operator=(RoutineOf&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  RoutineOf(const RoutineOf&) = delete;
  RoutineOf& operator=(const RoutineOf&) = delete;
  ~RoutineOf() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }

  // Destroys the frame (and with it every nested routine and local it holds).
  void Reset() {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

  // Nested routine: runs now as part of the caller's step; the caller goes on when it ends and gets
  // its value (an error it ended by is thrown on in the caller).
  struct NestedAwaiter {
    Handle child;
    bool await_ready() noexcept { return !child || child.done(); }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> parent) noexcept {
      promise_type& p = child.promise();
      p.state = parent.promise().state;
      p.continuation = parent;
      p.runningInline = true;
      child.resume();
      p.runningInline = false;
      // False: the step has ended and the caller goes on now.
      return !p.endedInline;
    }
    T await_resume() {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
      return child.promise().Take();
    }
  };
  NestedAwaiter operator co_await() & noexcept { return {handle_}; }
  NestedAwaiter operator co_await() && noexcept { return {handle_}; }

 private:
  explicit RoutineOf(Handle h) : handle_(h) {}
  Handle handle_;
};

// What behaviours start (Behaviour::StartRoutine): a routine without a value.
using Routine = RoutineOf<void>;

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

// The started routine a suspending frame (of any routine's promise) belongs to; for awaitables.
template <class Promise>
RoutineState& StateOf(std::coroutine_handle<Promise> h) noexcept {
  return *static_cast<RoutinePromiseBase&>(h.promise()).state;
}

// Waits until the next frame's routine step.
struct NextFrame {
  bool await_ready() noexcept { return false; }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> h) noexcept {
    Begin(StateOf(h), h);
  }
  void await_resume() noexcept {}
  static void Begin(RoutineState& state, std::coroutine_handle<> at) noexcept;
};

// Waits for a span of game time; scaled, so it stands still while the time scale is 0.
struct WaitSeconds {
  explicit WaitSeconds(float seconds) : seconds(seconds) {}
  float seconds;
  bool await_ready() noexcept { return false; }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> h) noexcept {
    Begin(StateOf(h), h);
  }
  void await_resume() noexcept {}
  void Begin(RoutineState& state, std::coroutine_handle<> at) noexcept;
};

// Waits for a span of real time, unaffected by the time scale.
struct WaitRealSeconds {
  explicit WaitRealSeconds(float seconds) : seconds(seconds) {}
  float seconds;
  bool await_ready() noexcept { return false; }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> h) noexcept {
    Begin(StateOf(h), h);
  }
  void await_resume() noexcept {}
  void Begin(RoutineState& state, std::coroutine_handle<> at) noexcept;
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
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> h) noexcept;
  void await_resume() noexcept {}
};

// Waits while a predicate holds.
template <class Predicate>
auto WaitWhile(Predicate p) {
  return WaitUntil([p = std::move(p)]() mutable { return !p(); });
}

}  // namespace kribble

#include "engine/core/routine_state.hpp"
