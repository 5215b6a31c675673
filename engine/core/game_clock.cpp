/*
 * Turns the time between calls into a frame's delta and sums it, scaled and unscaled.
 */
#include "engine/core/game_clock.hpp"

#include <algorithm>

namespace kribble {

double RealTimeSource::NextDelta() {
  auto now = std::chrono::steady_clock::now();
  double delta = std::chrono::duration<double>(now - last_).count();
  // The uncapped now is kept, so time cut from a stall does not come back later.
  last_ = now;
  return std::min(delta, kMaxDelta);
}

GameClock::GameClock(std::unique_ptr<TimeSource> source) : source_(std::move(source)) {}

void GameClock::Advance() {
  unscaledDelta_ = std::max(source_->NextDelta(), 0.0);
  unscaledTime_ += unscaledDelta_;
  delta_ = unscaledDelta_ * static_cast<double>(timeScale_);
  time_ += delta_;
  ++frameCount_;
}

}  // namespace kribble
