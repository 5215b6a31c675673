// Kept apart: the X11 headers behind SDL_syswm.h define macros (Status, None) that clash with the
// engine's names.
#include "tests/engine/window/x11_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "engine/window/sdl_library.hpp"

namespace kribble::testing {

namespace {

// Taken from the SDL the window backend opened; the engine's table has no use for it.
bool CurrentWindowInfo(SDL_SysWMinfo& info) {
  SDL_Window* window = Sdl().SDL_GL_GetCurrentWindow();
  if (!window) return false;
  // SDL checks this version to know the layout of the caller's struct, so it must be filled in
  // before the call.
  SDL_VERSION(&info.version);
  // RTLD_NOLOAD yields a handle only for a library already in the process; a second copy of SDL
  // would not know this window.
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  auto getInfo = sdl ? reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(dlsym(sdl, "SDL_GetWindowWMInfo")) : nullptr;
  // Gives back just the reference taken above. The library stays loaded through its first opener,
  // so getInfo can still be called.
  if (sdl) dlclose(sdl);
  return getInfo && getInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// Counts the zero bits below a channel's mask: 0xff0000 gives 16 and 0xff gives 0. The test for a
// zero mask keeps the loop from running forever.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

WindowPixels ReadCurrentX11Window() {
  SDL_SysWMinfo info;
  if (!CurrentWindowInfo(info)) return {};
  // libX11 is loaded already, by SDL.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return {};
  auto getGeometry = reinterpret_cast<decltype(&XGetGeometry)>(dlsym(x11, "XGetGeometry"));
  auto getImage = reinterpret_cast<decltype(&XGetImage)>(dlsym(x11, "XGetImage"));
  auto sync = reinterpret_cast<decltype(&XSync)>(dlsym(x11, "XSync"));
  dlclose(x11);
  if (!getGeometry || !getImage || !sync) return {};
  Display* display = info.info.x11.display;
  ::Window root;
  int x, y;
  unsigned int width, height, border, depth;
  // Waits until the server has handled what this connection sent, so that earlier drawing requests
  // are done before the image is taken. False keeps queued events.
  sync(display, False);
  if (!getGeometry(display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth)) return {};
  XImage* image = getImage(display, info.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return {};
  WindowPixels out;
  // Other pixel sizes leave the result empty, which the header defines as unreadable.
  if (image->bits_per_pixel == 32) {
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgba.resize(static_cast<size_t>(width) * height * 4);
    const int r = Shift(image->red_mask), g = Shift(image->green_mask), b = Shift(image->blue_mask);
    for (unsigned int row = 0; row < height; ++row) {
      // Rows can be padded, so each starts at a multiple of bytes_per_line rather than of width *
      // 4.
      const auto* src = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(row) * image->bytes_per_line);
      for (unsigned int col = 0; col < width; ++col) {
        uint8_t* p = &out.rgba[(static_cast<size_t>(row) * width + col) * 4];
        // The cast keeps the low 8 bits, dropping the channels above: 0x112233 >> 8 is 0x1122,
        // stored as 0x22.
        p[0] = static_cast<uint8_t>(src[col] >> r);
        p[1] = static_cast<uint8_t>(src[col] >> g);
        p[2] = static_cast<uint8_t>(src[col] >> b);
        p[3] = 255;
      }
    }
  }
  image->f.destroy_image(image);
  return out;
}

unsigned long CurrentX11Window() {
  SDL_Window* window = Sdl().SDL_GL_GetCurrentWindow();
  if (!window) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Taken from the SDL the window backend opened; the engine's table has no use for it.
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  auto getInfo = sdl ? reinterpret_cast<decltype(&SDL_GetWindowWMInfo)>(dlsym(sdl, "SDL_GetWindowWMInfo")) : nullptr;
  if (sdl) dlclose(sdl);
  // The order matters: info.subsystem holds nothing meaningful until getInfo has succeeded.
  if (!getInfo || !getInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace kribble::testing
