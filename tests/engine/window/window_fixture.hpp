// WindowFixture: a test engine on a manual clock drawn into a real window, with frame capture.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/gfx/texture.hpp"
#include "engine/window/scene_renderer.hpp"
#include "engine/window/window.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

class WindowFixture : public ::testing::Test {
 public:
  // A pixel of a capture, x from the left and y from the top, in framebuffer pixels.
  static Color32 At(const Texture& frame, int x, int yFromTop);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a frame and draws it.
  void Frame();
  // Draws the current state and reads it back.
  std::shared_ptr<Texture> Capture();
  // The framebuffer pixel at a canvas point (canvas origin bottom left).
  glm::ivec2 ToFramebuffer(glm::vec2 canvasPoint) const;

  TestEngine test_;
  Window* window_ = nullptr;
  std::unique_ptr<SceneRenderer> renderer_;
};

// Close enough for colours that went through blending and rounding.
bool Near(Color32 a, Color32 b, int tolerance = 3);

}  // namespace kribble::testing
