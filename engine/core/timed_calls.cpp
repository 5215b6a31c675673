/*
 * Keeps pending calls in a heap with the earliest due at the front, ties broken by sequence. While
 * Step runs due calls, Push diverts new entries to incoming_, which joins the heap afterwards, so
 * a zero-delay call cannot run in the step that scheduled it. CancelAll clears both lists.
 */
#include "engine/core/timed_calls.hpp"

#include <algorithm>

#include "engine/core/hook_guard.hpp"

namespace kribble {

namespace {
// Same tolerance as timed waits: summed frame durations reach a due time despite rounding.
constexpr double kTimeTolerance = 1e-7;
}  // namespace

void TimedCalls::Push(Entry e) {
  if (stepping_) {
    incoming_.push_back(std::move(e));
    return;
  }
  heap_.push_back(std::move(e));
  std::push_heap(heap_.begin(), heap_.end(), Later);
}

void TimedCalls::Schedule(const Object* owner, double now, double delay, double period,
                          std::function<void()> fn) {
  Push(Entry{now + delay, nextSequence_++, period, owner, owner ? owner->lifeToken() : nullptr,
             std::make_shared<std::function<void()>>(std::move(fn))});
}

void TimedCalls::Step(double now, Log& log) {
  stepping_ = true;
  while (!heap_.empty() && heap_.front().due <= now + kTimeTolerance) {
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    Entry e = std::move(heap_.back());
    heap_.pop_back();
    if (e.life && !e.life->alive) continue;
    // This copy keeps the function alive if the call cancels its own repeat.
    auto fn = e.fn;
    const Object* owner = e.owner;
    // Repeats count from the due time, not from now: due 1.0 with period 0.5, run at 1.8, is next
    // due at 1.5 and runs in the following step.
    if (e.period > 0) {
      // Queued before the call, so that the call can cancel it.
      e.due += e.period;
      e.sequence = nextSequence_++;
      Push(std::move(e));
    }
    GuardHook(log, owner, "timed call", *fn);
  }
  stepping_ = false;
  for (auto& e : incoming_) {
    heap_.push_back(std::move(e));
    std::push_heap(heap_.begin(), heap_.end(), Later);
  }
  incoming_.clear();
}

void TimedCalls::CancelAll(const Object* owner) {
  std::erase_if(heap_, [owner](const Entry& e) { return e.owner == owner; });
  std::erase_if(incoming_, [owner](const Entry& e) { return e.owner == owner; });
  // Erasing breaks the heap order.
  std::make_heap(heap_.begin(), heap_.end(), Later);
}

}  // namespace kribble
