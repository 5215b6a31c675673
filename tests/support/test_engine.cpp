/*
 * Runs an engine frame by frame for tests, stopping after a set count, once a predicate holds, or
 * at a real-time limit.
 */
#include "tests/support/test_engine.hpp"

#include <chrono>
#include <thread>

namespace kribble::testing {

TestEngine::TestEngine(double step) {
  auto source = std::make_unique<ManualTimeSource>(step);
  // Taken before the move below empties source; ownership passes to the engine, so this pointer
  // only borrows.
  time_ = source.get();
  engine_ = std::make_unique<Engine>(std::move(source));
  capture_ = std::make_shared<CaptureLogSink>();
  engine_->log().AddSink(capture_);
}

void TestEngine::Build(std::function<void(Engine&)> builder) {
  engine_->SetSceneBuilder(std::move(builder));
  engine_->BuildScene();
}

void TestEngine::Frames(int count) {
  for (int i = 0; i < count; ++i) engine_->RunFrame();
}

bool TestEngine::FramesUntil(const std::function<bool()>& predicate, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (predicate()) return true;
    engine_->RunFrame();
  }
  // Catches a predicate made true by the last frame: maxFrames = 2 allows three checks around two
  // frames.
  return predicate();
}

bool TestEngine::RunUntil(const std::function<bool()>& predicate, double realSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    engine_->RunFrame();
    // Yields real time to other threads, whose work the predicate may await.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return predicate();
}

}  // namespace kribble::testing
