// CanvasView: where the 1080 x 1920 reference canvas sits in a window, scaled to fit and letterboxed.
#pragma once

#include <glm/glm.hpp>

#include "engine/ui/layout_rect.hpp"

namespace kribble {

// A rectangle in framebuffer pixels, origin at the bottom left (what glViewport takes).
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct CanvasView {
  int framebufferWidth = 0;
  int framebufferHeight = 0;
  float scale = 0;  // framebuffer pixels per canvas unit
  float offsetX = 0;  // canvas origin in framebuffer pixels from the bottom left
  float offsetY = 0;

  static CanvasView Fit(int framebufferWidth, int framebufferHeight);

  // The canvas itself, in framebuffer pixels.
  PixelRect canvasPixels() const { return ToPixels({0, 0, kCanvasWidth, kCanvasHeight}); }
  PixelRect ToPixels(const Rect& canvasRect) const;
  // The canvas rectangle whose edges are those pixels' edges.
  Rect ToCanvas(const PixelRect& pixels) const;
  // A point in framebuffer pixels counted from the top left (as windows report them) on the canvas.
  glm::vec2 FramebufferToCanvas(glm::vec2 topLeftPixel) const;
  bool IsOnCanvas(glm::vec2 canvasPoint) const {
    return canvasPoint.x >= 0 && canvasPoint.y >= 0 && canvasPoint.x <= kCanvasWidth && canvasPoint.y <= kCanvasHeight;
  }
};

}  // namespace kribble
