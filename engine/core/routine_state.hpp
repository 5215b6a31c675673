// RoutineState: the bookkeeping of one started routine (its frame, owner and current wait).
#pragma once

#include <cstdint>

#include "engine/core/routine.hpp"

namespace kribble {

struct RoutineState {
  enum class Wait { None, Frame, GameTime, RealTime, Predicate };

  Routine root;
  Behaviour* owner = nullptr;
  class RoutineScheduler* scheduler = nullptr;
  std::coroutine_handle<> resumePoint;  // innermost suspended frame
  Wait wait = Wait::None;
  uint64_t waitFrame = 0;  // frame in which the wait began; a wait never ends in that frame
  double until = 0;        // game or real time at which a timed wait ends
  bool (*predicate)(void*) = nullptr;
  void* predicateContext = nullptr;
  bool running = false;
  bool finished = false;
  bool stopped = false;

  void BeginWait(Wait kind, std::coroutine_handle<> at);
};

inline bool RoutineHandle::running() const {
  auto s = state_.lock();
  return s && !s->finished && !s->stopped;
}

template <class Predicate>
template <class Promise>
void WaitUntil<Predicate>::await_suspend(std::coroutine_handle<Promise> h) noexcept {
  RoutineState* s = &StateOf(h);
  s->BeginWait(RoutineState::Wait::Predicate, h);
  s->predicate = [](void* ctx) { return static_cast<bool>(static_cast<Predicate*>(ctx)->operator()()); };
  s->predicateContext = &predicate;
}

}  // namespace kribble
