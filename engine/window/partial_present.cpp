#include "engine/window/partial_present.hpp"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/window/gl_functions.hpp"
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

PartialPresent::~PartialPresent() { Close(); }

void PartialPresent::Close() {
  Refusals& r = TheRefusals();
  if (copy_ && r.display == display_) r.display = nullptr;
  if (gc_) freeGc_(display_, gc_);
  gc_ = nullptr;
  copy_ = nullptr;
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
  auto attributesOf =
      x11 ? reinterpret_cast<int (*)(Display*, Window, XWindowAttributes*)>(dlsym(x11, "XGetWindowAttributes")) : nullptr;
  auto createGc = x11 ? reinterpret_cast<GC (*)(Display*, Drawable, unsigned long, XGCValues*)>(dlsym(x11, "XCreateGC"))
                      : nullptr;
  putImage_ = x11 ? reinterpret_cast<PutImage>(dlsym(x11, "XPutImage")) : nullptr;
  initImage_ = x11 ? reinterpret_cast<InitImage>(dlsym(x11, "XInitImage")) : nullptr;
  flush_ = x11 ? reinterpret_cast<Flush>(dlsym(x11, "XFlush")) : nullptr;
  freeGc_ = x11 ? reinterpret_cast<FreeGc>(dlsym(x11, "XFreeGC")) : nullptr;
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
  // Only Mesa's software renderers keep the back buffer in plain memory, where reading it costs a copy.
  auto getString = Lookup<const GLubyte* (*)(GLenum)>("glGetString");
  const auto* renderer = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : nullptr;
  const bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
  XWindowAttributes attributes{};
  if (software && attributesOf && createGc && putImage_ && initImage_ && flush_ && freeGc_ &&
      attributesOf(info.info.x11.display, info.info.x11.window, &attributes) && attributes.depth == 24 &&
      attributes.visual && (attributes.visual->c_class == TrueColor || attributes.visual->c_class == DirectColor) &&
      attributes.visual->red_mask == 0xff0000 &&
      attributes.visual->green_mask == 0xff00 && attributes.visual->blue_mask == 0xff) {
    gc_ = createGc(info.info.x11.display, info.info.x11.window, 0, nullptr);
    visual_ = attributes.visual;
    depth_ = attributes.depth;
  }
}

bool PartialPresent::Send(const PixelRect& rect, int frameWidth, int frameHeight) {
  // What lies outside the frame has no pixels to read.
  const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  const int x1 = std::min(rect.x + rect.width, frameWidth), y1 = std::min(rect.y + rect.height, frameHeight);
  if (x1 <= x0 || y1 <= y0) return true;
  const PixelRect part{x0, y0, x1 - x0, y1 - y0};
  const int width = part.width;
  // In strips of a bounded size: the buffers stay from part to part, and a whole frame's would stay
  // for good (two of them, 4 MiB at 540 x 960).
  const int stripRows = std::max(1, kStripPixels / width);
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(std::min(stripRows, part.height)));
  rows_.resize(pixels_.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadBuffer(GL_BACK);
  // From the top strip down, as X draws.
  for (int top = part.y + part.height; top > part.y;) {
    const int height = std::min(stripRows, top - part.y);
    const int bottom = top - height;
    glReadPixels(part.x, bottom, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
    // GL's rows come from the bottom, X's from the top.
    for (int y = 0; y < height; ++y) {
      std::memcpy(rows_.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                  pixels_.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width),
                  static_cast<size_t>(width) * 4);
    }
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(rows_.data());
    image.byte_order = LSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = depth_;
    image.bytes_per_line = width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = 0xff0000;
    image.green_mask = 0xff00;
    image.blue_mask = 0xff;
    // The format alone decides: a first strip that passes means every strip does.
    if (!initImage_(&image)) return false;
    putImage_(display_, drawable_, gc_, &image, 0, 0, part.x, frameHeight - top, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    top = bottom;
  }
  return true;
}

bool PartialPresent::Present(std::span<const PixelRect> rects, int frameWidth, int frameHeight) {
  if (!copy_) return false;
  Refusals& r = TheRefusals();
  if (std::exchange(r.refused, false)) return false;
  Refusals::Span& span = r.spans[r.next++ % r.spans.size()];
  span.from = nextRequest_(display_);
  span.to = ~0ul;  // the driver may read a reply, and with it an error, within the copy
  // Sent apart, parts far from each other cost only their own pixels; the driver's copy waits for the
  // server after each, so it copies the one rectangle round them.
  bool sent = gc_ && !driverCopy_;
  for (const PixelRect& rect : rects) {
    if (!sent) break;
    sent = Send(rect, frameWidth, frameHeight);
  }
  if (sent) {
    flush_(display_);
  } else {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const PixelRect& rect : rects) {
      if (rect.width <= 0 || rect.height <= 0) continue;
      x0 = any ? std::min(x0, rect.x) : rect.x;
      y0 = any ? std::min(y0, rect.y) : rect.y;
      x1 = any ? std::max(x1, rect.x + rect.width) : rect.x + rect.width;
      y1 = any ? std::max(y1, rect.y + rect.height) : rect.y + rect.height;
      any = true;
    }
    if (any) copy_(display_, drawable_, x0, y0, x1 - x0, y1 - y0);
  }
  span.to = nextRequest_(display_);
  return true;
}

}  // namespace kribble
