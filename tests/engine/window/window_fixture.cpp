/*
 * Draws a test engine's scene into the window shared by the tests and reads pixels back. SetUp
 * gives each test its own renderer and hooks it to the engine's draw, so Frame polls events, runs
 * one engine frame and then presents. Capture draws once more without running a frame, so it shows
 * the current state. ToFramebuffer and At both count rows from the top, so a point converted by
 * one can be looked up with the other.
 */
#include "tests/engine/window/window_fixture.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/engine/window/xvfb_display.hpp"

namespace kribble::testing {

void WindowFixture::SetUp() {
  std::string whyNot;
  if (!EnsureDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
  auto window = SharedTestWindow();
  ASSERT_TRUE(window.ok()) << window.error();
  window_ = *window;
  renderer_ = std::make_unique<SceneRenderer>();
  Status init = renderer_->Init();
  ASSERT_TRUE(init.ok()) << init.error();
  test_->SetDrawHook([this] { renderer_->Draw(test_.engine(), window_->framebufferSize()); });
}

void WindowFixture::TearDown() {
  // The hook reaches the renderer through this, so it is removed before the renderer goes.
  test_->SetDrawHook(nullptr);
  renderer_.reset();
}

void WindowFixture::Frame() {
  window_->PollEvents([](const WindowEvent&) {});
  test_.Frames(1);
  window_->Present();
}

std::shared_ptr<Texture> WindowFixture::Capture() {
  renderer_->Draw(test_.engine(), window_->framebufferSize());
  auto frame = window_->ReadFramebuffer();
  EXPECT_TRUE(frame.ok()) << (frame.ok() ? "" : frame.error());
  if (const char* dump = std::getenv("KRIBBLE_DUMP_FRAMES"); dump && frame.ok()) {
    static int n = 0;
    auto png = (*frame)->EncodePng();
    std::string path = std::string(dump) + "/frame" + std::to_string(n++) + ".png";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(png->data(), 1, png->size(), f);
      std::fclose(f);
    }
  }
  return frame.ok() ? *frame : std::make_shared<Texture>(0, 0);
}

Color32 WindowFixture::At(const Texture& frame, int x, int yFromTop) {
  // GetPixel counts rows from the bottom: in a frame 960 high, yFromTop 0 reads row 959.
  return frame.GetPixel(x, frame.height() - 1 - yFromTop);
}

glm::ivec2 WindowFixture::ToFramebuffer(glm::vec2 p) const {
  const CanvasView& v = renderer_->view();
  float x = v.offsetX + p.x * v.scale;
  float yFromBottom = v.offsetY + p.y * v.scale;
  // At scale 0.5 with no offset and a height of 960, canvas y 100 lies 50 above the bottom, so row
  // 910.
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(v.framebufferHeight - yFromBottom))};
}

bool Near(Color32 a, Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace kribble::testing
