// The canvas fits the window and keeps its shape; window pixels map back to canvas points.
#include <gtest/gtest.h>

#include "engine/window/canvas_view.hpp"

namespace kribble {
namespace {

TEST(CanvasView, FitsAndLetterboxes) {
  struct Case {
    int w, h;
    float scale, offsetX, offsetY;
  };
  const Case cases[] = {
      {540, 960, 0.5f, 0, 0},       // the default window: exact fit
      {1080, 1920, 1.0f, 0, 0},     // full size
      {800, 960, 0.5f, 130, 0},     // wider: bars left and right
      {540, 1200, 0.5f, 0, 120},    // taller: bars above and below
      {2160, 1920, 1.0f, 540, 0},   // landscape
  };
  for (const Case& c : cases) {
    CanvasView v = CanvasView::Fit(c.w, c.h);
    EXPECT_FLOAT_EQ(v.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.offsetX, c.offsetX) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.offsetY, c.offsetY) << c.w << "x" << c.h;
    PixelRect canvas = v.canvasPixels();
    EXPECT_EQ(canvas.width, static_cast<int>(1080 * c.scale));
    EXPECT_EQ(canvas.height, static_cast<int>(1920 * c.scale));
  }
}

TEST(CanvasView, MapsWindowPixelsToCanvasPoints) {
  CanvasView v = CanvasView::Fit(800, 960);  // canvas from x = 130 to 670
  // The window's top left corner of the canvas is the canvas's top left (y up).
  glm::vec2 topLeft = v.FramebufferToCanvas({130, 0});
  EXPECT_FLOAT_EQ(topLeft.x, 0);
  EXPECT_FLOAT_EQ(topLeft.y, 1920);
  glm::vec2 middle = v.FramebufferToCanvas({400, 480});
  EXPECT_FLOAT_EQ(middle.x, 540);
  EXPECT_FLOAT_EQ(middle.y, 960);
  EXPECT_FALSE(v.IsOnCanvas(v.FramebufferToCanvas({20, 480})));  // on the bar
  EXPECT_TRUE(v.IsOnCanvas(middle));
}

TEST(CanvasView, EmptyWindowMapsNothing) {
  CanvasView v = CanvasView::Fit(0, 0);
  EXPECT_EQ(v.scale, 0);
  EXPECT_FALSE(v.IsOnCanvas(v.FramebufferToCanvas({0, 0})));
}

}  // namespace
}  // namespace kribble
