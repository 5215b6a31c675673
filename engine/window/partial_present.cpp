#include "engine/window/partial_present.hpp"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>
#include <string_view>

#include "engine/window/sdl_library.hpp"

namespace kribble {

namespace {

constexpr int kGlxScreen = 0x800C;  // GLX_SCREEN, for glXQueryContext

template <class F>
F Lookup(const char* name) {
  return reinterpret_cast<F>(Sdl().SDL_GL_GetProcAddress(name));
}

bool HasExtension(const char* list, std::string_view name) {
  for (std::string_view rest = list ? list : ""; !rest.empty();) {
    size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

void PartialPresent::Init(SDL_Window* window) {
  copy_ = nullptr;
  if (std::strcmp(Sdl().SDL_GetCurrentVideoDriver(), "x11") != 0) return;
  // Taken from the SDL the window backend opened: the engine's table has no other use for it.
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  auto getInfo = sdl ? reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(dlsym(sdl, "SDL_GetWindowWMInfo")) : nullptr;
  if (sdl) dlclose(sdl);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!getInfo || !getInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Only a GLX context: SDL may have made an EGL one, which this does not apply to.
  auto currentContext = Lookup<void* (*)()>("glXGetCurrentContext");
  auto queryContext = Lookup<int (*)(Display*, void*, int, int*)>("glXQueryContext");
  auto extensions = Lookup<const char* (*)(Display*, int)>("glXQueryExtensionsString");
  void* context = currentContext ? currentContext() : nullptr;
  int screen = 0;
  if (!context || !queryContext || !extensions || queryContext(info.info.x11.display, context, kGlxScreen, &screen) != 0) {
    return;
  }
  // The loader hands out an entry for any name: only the extension string says it works.
  if (!HasExtension(extensions(info.info.x11.display, screen), "GLX_MESA_copy_sub_buffer")) return;
  // libX11 is loaded already, by SDL.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  geometry_ = x11 ? reinterpret_cast<GetGeometry>(dlsym(x11, "XGetGeometry")) : nullptr;
  if (x11) dlclose(x11);
  if (!geometry_) return;
  copy_ = Lookup<CopySubBuffer>("glXCopySubBufferMESA");
  display_ = info.info.x11.display;
  drawable_ = static_cast<unsigned long>(info.info.x11.window);
}

bool PartialPresent::Present(int x, int y, int width, int height, int frameWidth, int frameHeight) const {
  if (!copy_) return false;
  // A part of a frame of another size than the window's pixels is refused by the X server, which
  // would end the program; while a resize is on its way, the caller swaps instead.
  unsigned long root = 0;
  int wx = 0, wy = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (!geometry_(display_, drawable_, &root, &wx, &wy, &w, &h, &border, &depth)) return false;
  if (static_cast<int>(w) != frameWidth || static_cast<int>(h) != frameHeight) return false;
  if (width > 0 && height > 0) copy_(display_, drawable_, x, y, width, height);
  return true;
}

}  // namespace kribble
