/*
 * Maps between a fixed-size canvas and a framebuffer, using one scale for both axes and centring
 * the canvas in the spare space. Fit computes the scale and offsets that the conversions share.
 */
#include "engine/window/canvas_view.hpp"

#include <algorithm>
#include <cmath>

namespace kribble {

CanvasView CanvasView::Fit(int framebufferWidth, int framebufferHeight) {
  CanvasView view;
  view.framebufferWidth = std::max(framebufferWidth, 0);
  view.framebufferHeight = std::max(framebufferHeight, 0);
  // The smaller ratio lets the whole canvas fit; a zero-sized framebuffer gives scale 0, which the
  // inverse conversions check before dividing.
  view.scale = std::min(view.framebufferWidth / kCanvasWidth, view.framebufferHeight / kCanvasHeight);
  view.offsetX = (view.framebufferWidth - kCanvasWidth * view.scale) * 0.5f;
  view.offsetY = (view.framebufferHeight - kCanvasHeight * view.scale) * 0.5f;
  return view;
}

PixelRect CanvasView::ToPixels(const Rect& r) const {
  // Rounding both edges (not the size) keeps neighbouring rectangles free of gaps.
  int x0 = static_cast<int>(std::lround(offsetX + r.x * scale));
  int y0 = static_cast<int>(std::lround(offsetY + r.y * scale));
  int x1 = static_cast<int>(std::lround(offsetX + (r.x + r.width) * scale));
  int y1 = static_cast<int>(std::lround(offsetY + (r.y + r.height) * scale));
  // Edges at 10.4 and 20.6 become 10 and 21, so the width is 11, though 10.2 alone rounds to 10.
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect CanvasView::ToCanvas(const PixelRect& p) const {
  if (scale <= 0) return {};
  return {(static_cast<float>(p.x) - offsetX) / scale, (static_cast<float>(p.y) - offsetY) / scale,
          static_cast<float>(p.width) / scale, static_cast<float>(p.height) / scale};
}

glm::vec2 CanvasView::FramebufferToCanvas(glm::vec2 p) const {
  if (scale <= 0) return {-1, -1};
  // The incoming y counts down from the top, canvas y up from the bottom.
  float fromBottom = static_cast<float>(framebufferHeight) - p.y;
  return {(p.x - offsetX) / scale, (fromBottom - offsetY) / scale};
}

}  // namespace kribble
