// The X11 id of the window whose GL context is current; 0 when it is not an X11 window.
#pragma once

namespace kribble::testing {

unsigned long CurrentX11Window();

}  // namespace kribble::testing
