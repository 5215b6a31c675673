// Kept apart: the X11 headers behind SDL_syswm.h define macros (Status, None) that clash with the
// engine's names.
#include "tests/engine/window/x11_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kribble::testing {

unsigned long CurrentX11Window() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace kribble::testing
