// PartialPresent: shows one rectangle of the window's back buffer and leaves the back buffer as it
// was, where the driver offers that (GLX_MESA_copy_sub_buffer), so that a frame can draw only what
// changed straight into the back buffer and send only that to the screen (private to the window
// backend). Kept apart: the X11 headers define macros that clash with the engine's names.
#pragma once

#include <SDL.h>

namespace kribble {

class PartialPresent {
 public:
  // For the window whose GL context is current; does nothing where the driver cannot.
  void Init(SDL_Window* window);
  bool available() const { return copy_ != nullptr; }
  // x, y from the bottom left, in pixels of a frame of the given size. False, showing nothing, while
  // the window system has the window at another size (it is being resized).
  bool Present(int x, int y, int width, int height, int frameWidth, int frameHeight) const;

 private:
  using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
  using GetGeometry = int (*)(void* display, unsigned long drawable, unsigned long* root, int* x, int* y,
                              unsigned int* width, unsigned int* height, unsigned int* border, unsigned int* depth);
  CopySubBuffer copy_ = nullptr;
  GetGeometry geometry_ = nullptr;
  void* display_ = nullptr;
  unsigned long drawable_ = 0;
};

}  // namespace kribble
