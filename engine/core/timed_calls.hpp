// TimedCalls: calls due after a delay, once or repeating, on the game clock (frame step 6).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.hpp"

namespace kribble {

class Log;

class TimedCalls {
 public:
  // Schedules fn at now + delay, then every period when period > 0. The call is dropped once
  // the owner (if any) is destroyed.
  void Schedule(const Object* owner, double now, double delay, double period, std::function<void()> fn);
  // Step 6: runs the calls that are due, earliest first (ties in the order they were scheduled).
  // A call scheduled while the step runs waits for the next frame's step. A call that throws is
  // logged and the step goes on.
  void Step(double now, Log& log);
  void CancelAll(const Object* owner);
  size_t pendingCount() const { return heap_.size(); }

 private:
  struct Entry {
    double due;
    uint64_t sequence;
    double period;
    const Object* owner;
    std::shared_ptr<LifeToken> life;
    std::shared_ptr<std::function<void()>> fn;  // shared by the repeats of one call
  };
  void Push(Entry e);
  static bool Later(const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
  }
  std::vector<Entry> heap_;
  std::vector<Entry> incoming_;  // scheduled while stepping
  uint64_t nextSequence_ = 0;
  bool stepping_ = false;
};

}  // namespace kribble
