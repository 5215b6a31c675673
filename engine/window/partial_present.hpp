// PartialPresent: shows a rectangle of the window's back buffer and leaves the back buffer as it was,
// where the driver offers that (GLX_MESA_copy_sub_buffer), so that a frame can draw only what
// changed straight into the back buffer and send only that to the screen (private to the window
// backend). Kept apart: the X11 headers define macros that clash with the engine's names.
#pragma once

#include <SDL.h>

#include "engine/window/canvas_view.hpp"

namespace kribble {

class PartialPresent {
 public:
  PartialPresent() = default;
  ~PartialPresent();
  PartialPresent(const PartialPresent&) = delete;
  PartialPresent& operator=(const PartialPresent&) = delete;

  // For the window whose GL context is current; does nothing where the driver cannot.
  void Init(SDL_Window* window);
  bool available() const { return copy_ != nullptr; }
  // Shows the rectangle (x, y from the bottom left, in pixels of the frame). The caller draws frames
  // at the size the window's resize events give; a part that no longer fits the driver's back buffer
  // (the window system resized the window before those events came) is refused by the X server, which
  // by default ends the program: such refusals are taken here instead. False, showing nothing, once
  // one has come since the last call: the caller swaps the whole frame then.
  bool Present(const PixelRect& rect);

 private:
  using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
  using NextRequest = unsigned long (*)(void* display);
  CopySubBuffer copy_ = nullptr;
  NextRequest nextRequest_ = nullptr;
  void* display_ = nullptr;
  unsigned long drawable_ = 0;
};

}  // namespace kribble
