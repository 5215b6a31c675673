// The game clock: the one place where real time becomes frame time and the time scale is applied.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace kribble {

// Where frame durations come from: the monotonic clock, or a test's hand.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Real seconds since the previous call (the first call: since construction).
  virtual double NextDelta() = 0;
};

class RealTimeSource final : public TimeSource {
 public:
  // A longer real frame (a stall, a debugger stop) advances the game by at most this much.
  static constexpr double kMaxDelta = 1.0 / 3.0;

  RealTimeSource() : last_(std::chrono::steady_clock::now()) {}
  double NextDelta() override;

 private:
  std::chrono::steady_clock::time_point last_;
};

class ManualTimeSource final : public TimeSource {
 public:
  explicit ManualTimeSource(double step = 1.0 / 60.0) : step_(step) {}
  void SetStep(double step) { step_ = step; }
  double step() const { return step_; }
  double NextDelta() override { return step_; }

 private:
  double step_;
};

class GameClock {
 public:
  explicit GameClock(std::unique_ptr<TimeSource> source);

  // Step 1 of a frame.
  void Advance();

  float time() const { return static_cast<float>(time_); }
  float deltaTime() const { return static_cast<float>(delta_); }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
  // Double-precision game time for waits, so that long runs do not lose ticks.
  double preciseTime() const { return time_; }
  double preciseUnscaledTime() const { return unscaledTime_; }
  uint64_t frameCount() const { return frameCount_; }

  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

  TimeSource& source() { return *source_; }

 private:
  std::unique_ptr<TimeSource> source_;
  double time_ = 0;
  double delta_ = 0;
  double unscaledTime_ = 0;
  double unscaledDelta_ = 0;
  float timeScale_ = 1;
  uint64_t frameCount_ = 0;
};

}  // namespace kribble
