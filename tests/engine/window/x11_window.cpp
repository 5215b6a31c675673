// Kept apart: the X11 headers behind SDL_syswm.h define macros (Status, None) that clash with the
// engine's names.
#include "tests/engine/window/x11_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "engine/window/sdl_library.hpp"

namespace kribble::testing {

unsigned long CurrentX11Window() {
  SDL_Window* window = Sdl().SDL_GL_GetCurrentWindow();
  if (!window) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Taken from the SDL the window backend opened; the engine's table has no use for it.
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  auto getInfo = sdl ? reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(dlsym(sdl, "SDL_GetWindowWMInfo")) : nullptr;
  if (sdl) dlclose(sdl);
  if (!getInfo || !getInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace kribble::testing
