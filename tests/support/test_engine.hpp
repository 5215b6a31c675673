// TestEngine: an engine on a manual clock with a log capture, for tests.
#pragma once

#include <memory>
#include <string>

#include "engine/core/engine.hpp"

namespace kribble::testing {

class TestEngine {
 public:
  explicit TestEngine(double step = 1.0 / 60.0);

  Engine& engine() { return *engine_; }
  Engine* operator->() { return engine_.get(); }
  CaptureLogSink& log() { return *capture_; }
  ManualTimeSource& time() { return *time_; }

  // Builds a scene with the given builder (creation and start hooks run).
  void Build(std::function<void(Engine&)> builder);
  void Frames(int count);
  // Runs frames until the predicate holds; false (and a test failure message) after maxFrames.
  bool FramesUntil(const std::function<bool()>& predicate, int maxFrames = 600);
  // Runs frames until the predicate holds or real seconds pass (for work done on other threads).
  bool RunUntil(const std::function<bool()>& predicate, double realSeconds = 10.0);

 private:
  ManualTimeSource* time_;
  std::shared_ptr<CaptureLogSink> capture_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace kribble::testing
