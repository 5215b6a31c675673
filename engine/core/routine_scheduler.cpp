/*
 * Drives started routines through their waits. Starting one takes over its frame and runs its
 * first step at once; an awaitable then records in the routine's state what it waits for and which
 * frame to continue, and the per-frame step resumes those whose wait is over. Ending or stopping a
 * routine sets a flag and destroys the frame, while its state stays listed until the end of the
 * next step, so indexes hold in the loops.
 */
#include "engine/core/routine_scheduler.hpp"

#include <algorithm>

#include "engine/core/game_clock.hpp"
#include "engine/core/log.hpp"

namespace kribble {

namespace {
// A timed wait is over when the clock reaches its end; the tolerance absorbs the rounding of
// summed frame durations (sixty frames of 1/60 s reach one second).
constexpr double kTimeTolerance = 1e-7;
}  // namespace

// The inline end is tested first because the continuation is already set by then: the caller is
// still on the stack and goes on by itself. A nested step that had suspended resumes its caller,
// and the root, which has no caller, marks the routine finished.
std::coroutine_handle<> RoutinePromiseBase::Finish(RoutinePromiseBase& promise) noexcept {
  if (promise.runningInline) {
    promise.endedInline = true;
    return std::noop_coroutine();
  }
  if (promise.continuation) return promise.continuation;
  if (promise.state) promise.state->finished = true;
  return std::noop_coroutine();
}

void RoutineState::BeginWait(Wait kind, std::coroutine_handle<> at) {
  wait = kind;
  resumePoint = at;
  // Step passes over a wait begun in the current frame, so WaitSeconds(0) from frame 10 ends in
  // frame 11 at the earliest.
  waitFrame = scheduler->clock().frameCount();
}

void NextFrame::Begin(RoutineState& state, std::coroutine_handle<> at) noexcept {
  state.BeginWait(RoutineState::Wait::Frame, at);
}

void WaitSeconds::Begin(RoutineState& state, std::coroutine_handle<> at) noexcept {
  state.BeginWait(RoutineState::Wait::GameTime, at);
  state.until = state.scheduler->clock().preciseTime() + static_cast<double>(seconds);
}

void WaitRealSeconds::Begin(RoutineState& state, std::coroutine_handle<> at) noexcept {
  state.BeginWait(RoutineState::Wait::RealTime, at);
  state.until = state.scheduler->clock().preciseUnscaledTime() + static_cast<double>(seconds);
}

RoutineScheduler::RoutineScheduler(GameClock& clock, Log& log) : clock_(clock), log_(log) {
  states_.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& s : states_) s->root.Reset();
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto state = std::make_shared<RoutineState>();
  state->root = std::move(routine);
  state->owner = owner;
  state->scheduler = this;
  // Set before the first resume, since awaitables and nested steps find the scheduler through it.
  state->root.handle().promise().state = state.get();
  state->resumePoint = state->root.handle();
  states_.push_back(state);
  RoutineHandle handle{state};
  Resume(*state);
  return handle;
}

void RoutineScheduler::Resume(RoutineState& state) {
  state.wait = RoutineState::Wait::None;
  state.running = true;
  state.resumePoint.resume();
  state.running = false;
  if (state.root.done()) {
    state.finished = true;
    if (auto& error = state.root.handle().promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        log_.Error(std::string("routine ended by an error: ") + e.what());
      } catch (...) {
        log_.Error("routine ended by an unknown error");
      }
      error = nullptr;
    }
  }
  // Stopped from inside its own step: the frame could not be destroyed while it ran.
  if (state.stopped || state.finished) state.root.Reset();
}

void RoutineScheduler::Stop(RoutineState& state) {
  if (state.finished || state.stopped) return;
  state.stopped = true;
  if (!state.running) state.root.Reset();
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (auto s = handle.state().lock()) Stop(*s);
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i]->owner == owner) Stop(*states_[i]);
  }
}

void RoutineScheduler::Step() {
  const uint64_t frame = clock_.frameCount();
  const double now = clock_.preciseTime();
  const double realNow = clock_.preciseUnscaledTime();
  // Routines started while stepping are appended; their first step already ran.
  const size_t count = states_.size();
  for (size_t i = 0; i < count; ++i) {
    // Refers to the state itself, not to the vector's slot, so it survives a routine starting
    // others during its step.
    RoutineState& s = *states_[i];
    if (s.finished || s.stopped || s.running || s.waitFrame >= frame) continue;
    bool over = false;
    switch (s.wait) {
      case RoutineState::Wait::None: break;
      case RoutineState::Wait::Frame: over = true; break;
      // With until at 1.0, a clock at 0.99999995 counts as there.
      case RoutineState::Wait::GameTime: over = now + kTimeTolerance >= s.until; break;
      case RoutineState::Wait::RealTime: over = realNow + kTimeTolerance >= s.until; break;
      // The context lies in the suspended frame, so a stopped routine, whose frame is gone, must
      // be skipped before this.
      case RoutineState::Wait::Predicate: over = s.predicate(s.predicateContext); break;
    }
    if (over) Resume(s);
  }
  std::erase_if(states_, [](const auto& s) { return s->finished || s->stopped; });
}

size_t RoutineScheduler::activeCount() const {
  return static_cast<size_t>(std::count_if(states_.begin(), states_.end(),
                                           [](const auto& s) { return !s->finished && !s->stopped; }));
}

}  // namespace kribble
