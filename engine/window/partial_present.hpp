// PartialPresent: shows a rectangle of the window's back buffer and leaves the back buffer as it was,
// where the driver offers that (GLX_MESA_copy_sub_buffer), so that a frame can draw only what
// changed straight into the back buffer and send only that to the screen (private to the window
// backend). Kept apart: the X11 headers define macros that clash with the engine's names.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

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
  // Before the window and its display go.
  void Close();
  bool available() const { return copy_ != nullptr; }
  // The driver's own copy even where the pixels could be sent (tests compare the two).
  void UseDriverCopy(bool use) { driverCopy_ = use; }
  // Shows the rectangles (x, y from the bottom left, in pixels of a frame of that size): each on its
  // own where their pixels are sent, the one round them all where the driver copies. The caller
  // draws frames at the size the window's resize events give; a part that no longer fits the driver's back buffer
  // (the window system resized the window before those events came) is refused by the X server, which
  // by default ends the program: such refusals are taken here instead. False, showing nothing, once
  // one has come since the last call: the caller swaps the whole frame then.
  bool Present(std::span<const PixelRect> rects, int frameWidth, int frameHeight);

 private:
  using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
  using NextRequest = unsigned long (*)(void* display);
  // Mesa's software copy waits for the X server after each part (it hands the pixels over in shared
  // memory); where the window's pixels are plain 32-bit BGRX, they are read back and sent instead,
  // which waits for nothing.
  bool Send(const PixelRect& rect, int frameWidth, int frameHeight);
  using PutImage = int (*)(void* display, unsigned long drawable, void* gc, void* image, int srcX, int srcY, int x,
                           int y, unsigned width, unsigned height);
  using InitImage = int (*)(void* image);
  using Flush = int (*)(void* display);
  using FreeGc = int (*)(void* display, void* gc);
  CopySubBuffer copy_ = nullptr;
  NextRequest nextRequest_ = nullptr;
  PutImage putImage_ = nullptr;
  InitImage initImage_ = nullptr;
  Flush flush_ = nullptr;
  FreeGc freeGc_ = nullptr;
  void* gc_ = nullptr;
  bool driverCopy_ = false;
  void* visual_ = nullptr;
  int depth_ = 0;
  static constexpr int kStripPixels = 32 * 1024;  // of a strip sent at once
  std::vector<uint32_t> pixels_, rows_;
  void* display_ = nullptr;
  unsigned long drawable_ = 0;
};

}  // namespace kribble
