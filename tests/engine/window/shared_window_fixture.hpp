// SharedWindowTest: a test that draws through a WindowApp attached to its own engine and to the
// shared test window; skipped when there is no display.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "main/window_app.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

class SharedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Attach(test_.engine()); }

  // Attaches a WindowApp for the engine to the shared window; the test is skipped without a display.
  void Attach(Engine& engine, RendererOptions options = {}) {
    std::string whyNot;
    if (!EnsureDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
    auto window = SharedTestWindow();
    ASSERT_TRUE(window.ok()) << window.error();
    window_ = *window;
    auto app = WindowApp::Attach(engine, *window_, std::move(options));
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(*app);
  }

  TestEngine test_;
  Window* window_ = nullptr;
  std::unique_ptr<WindowApp> app_;
};

}  // namespace kribble::testing
