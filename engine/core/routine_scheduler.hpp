// RoutineScheduler: keeps the started routines and resumes those whose wait is over (frame step 5).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/routine.hpp"

namespace kribble {

class GameClock;
class Log;

class RoutineScheduler {
 public:
  RoutineScheduler(GameClock& clock, Log& log);
  ~RoutineScheduler();

  RoutineHandle Start(Behaviour* owner, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAll(const Behaviour* owner);
  // Step 5: resume every routine whose wait is over, in the order they were started.
  void Step();

  size_t activeCount() const;
  GameClock& clock() { return clock_; }

 private:
  void Resume(RoutineState& state);
  void Stop(RoutineState& state);

  GameClock& clock_;
  Log& log_;
  std::vector<std::shared_ptr<RoutineState>> states_;
  bool stepping_ = false;
};

}  // namespace kribble
