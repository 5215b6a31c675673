// The X11 id of the window whose GL context is current; 0 when it is not an X11 window.
#pragma once

#include <cstdint>
#include <vector>

namespace kribble::testing {

unsigned long CurrentX11Window();

// What the X server shows in that window: RGBA rows from the top, opaque; empty when it cannot be read.
struct WindowPixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
WindowPixels ReadCurrentX11Window();

}  // namespace kribble::testing
