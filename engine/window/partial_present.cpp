#include "engine/window/partial_present.hpp"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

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

// The requests of the last presents, by their serials: Xlib hands an error to the handler when it
// next reads from the server, a few requests or frames after the one it answers.
struct Refusals {
  using Handler = int (*)(Display*, XErrorEvent*);
  Handler previous = nullptr;
  bool installed = false;
  Display* display = nullptr;  // of the window presenting; null: none
  struct Span {
    unsigned long from = 0, to = 0;  // [from, to)
  };
  std::array<Span, 16> spans{};
  size_t next = 0;
  bool refused = false;

  bool Ours(Display* d, unsigned long serial) const {
    if (d != display) return false;
    for (const Span& s : spans) {
      if (serial >= s.from && serial < s.to) return true;
    }
    return false;
  }
};

Refusals& TheRefusals() {
  static Refusals refusals;
  return refusals;
}

int OnXError(Display* display, XErrorEvent* error) {
  Refusals& r = TheRefusals();
  if (r.Ours(display, error->serial)) {
    r.refused = true;
    return 0;
  }
  return r.previous ? r.previous(display, error) : 0;
}

}  // namespace

PartialPresent::~PartialPresent() {
  Refusals& r = TheRefusals();
  if (copy_ && r.display == display_) r.display = nullptr;
}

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
  auto setHandler = x11 ? reinterpret_cast<Refusals::Handler (*)(Refusals::Handler)>(dlsym(x11, "XSetErrorHandler"))
                        : nullptr;
  nextRequest_ = x11 ? reinterpret_cast<NextRequest>(dlsym(x11, "XNextRequest")) : nullptr;
  if (x11) dlclose(x11);
  if (!setHandler || !nextRequest_) return;
  Refusals& r = TheRefusals();
  // Once for the process: SDL's handler, and the default one behind it, stay in charge of every
  // other error.
  if (!r.installed) {
    r.previous = setHandler(&OnXError);
    r.installed = true;
  }
  r.display = info.info.x11.display;
  r.spans = {};
  r.refused = false;
  copy_ = Lookup<CopySubBuffer>("glXCopySubBufferMESA");
  display_ = info.info.x11.display;
  drawable_ = static_cast<unsigned long>(info.info.x11.window);
}

bool PartialPresent::Present(const PixelRect& rect) {
  if (!copy_) return false;
  Refusals& r = TheRefusals();
  if (std::exchange(r.refused, false)) return false;
  Refusals::Span& span = r.spans[r.next++ % r.spans.size()];
  span.from = nextRequest_(display_);
  span.to = ~0ul;  // the driver may read a reply, and with it an error, within the copy
  if (rect.width > 0 && rect.height > 0) copy_(display_, drawable_, rect.x, rect.y, rect.width, rect.height);
  span.to = nextRequest_(display_);
  return true;
}

}  // namespace kribble
