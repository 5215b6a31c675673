#include "engine/window/window.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/texture.hpp"
#include "engine/platform/own_environment.hpp"
#include "engine/storage/storage.hpp"
#include "engine/window/gl_functions.hpp"
#include "engine/window/partial_present.hpp"
#include "engine/window/sdl_library.hpp"

namespace kribble {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool minimised = false;
  bool focused = true;
  SDL_Cursor* hand = nullptr;
  SDL_Cursor* arrow = nullptr;
  bool handShown = false;
  std::string iconError;
  bool redraw = true;
  PartialPresent partial;
  bool usePartial = true;
  glm::ivec2 presentedSize{0, 0};  // at the last partial present
  // The window to go back to from fullscreen.
  std::optional<WindowPlacement> beforeFullscreen;

  // A change of the window itself: shown, hidden, focus, size, exposure.
  void OnWindowEvent(uint8_t event, const std::function<void(const WindowEvent&)>& handler);
};

void Window::Impl::OnWindowEvent(uint8_t event, const std::function<void(const WindowEvent&)>& handler) {
  WindowEvent out;
  const bool wasBackground = minimised || !focused;
  switch (event) {
    case SDL_WINDOWEVENT_MINIMIZED: minimised = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimised = false;
      redraw = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
    case SDL_WINDOWEVENT_LEAVE:
      out.type = WindowEvent::Type::PointerLeft;
      handler(out);
      break;
    case SDL_WINDOWEVENT_EXPOSED: redraw = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      redraw = true;
      out.type = WindowEvent::Type::Resized;
      handler(out);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      out.type = WindowEvent::Type::CloseRequested;
      handler(out);
      break;
    default: break;
  }
  const bool isBackground = minimised || !focused;
  if (isBackground != wasBackground) {
    out.type = isBackground ? WindowEvent::Type::Background : WindowEvent::Type::Foreground;
    handler(out);
  }
}

namespace {

std::string SdlError(const char* what) { return std::string("window: ") + what + ": " + Sdl().SDL_GetError(); }

bool RepeatsWhenHeld(const std::string& key) {
  static const char* const repeating[] = {"TAB", "LEFT", "RIGHT", "UP", "DOWN", "PAGEUP", "PAGEDOWN",
                                          "+", "=", "-", "KEYPAD +", "KEYPAD -"};
  for (const char* name : repeating) {
    if (key == name) return true;
  }
  return false;
}

std::string KeyName(SDL_Keycode key) {
  std::string name = Sdl().SDL_GetKeyName(key);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The placement, when it lies wholly inside the usable area of one of the screens.
bool FitsAScreen(const WindowPlacement& p) {
  if (p.width <= 0 || p.height <= 0) return false;
  const int screens = Sdl().SDL_GetNumVideoDisplays();
  for (int i = 0; i < screens; ++i) {
    SDL_Rect area{};
    if (Sdl().SDL_GetDisplayUsableBounds(i, &area) != 0) continue;
    if (p.x >= area.x && p.y >= area.y && p.x + p.width <= area.x + area.w && p.y + p.height <= area.y + area.h) {
      return true;
    }
  }
  return false;
}

// The offscreen driver is asked for once; SDL runs one video driver at a time, so with a window
// already open it stays on that one.
Status CheckOffscreen(const WindowOptions& options) {
  if (!options.offscreen) return Status::Ok();
  Sdl().SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (std::strcmp(Sdl().SDL_GetCurrentVideoDriver(), "offscreen") == 0) return Status::Ok();
  Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return Error{"window: no offscreen video while a window is open"};
}

// Video brought up by LoadLibrariesAside, which the next window takes over with its reference to
// SDL's video. The GL library and its first context are left to the window's own thread, where SDL
// and the driver expect GL work; loaded aside they gained nothing measurable.
struct VideoAside {
  std::mutex mutex;
  std::condition_variable ready;
  bool started = false;  // and not yet taken
  bool done = false;  // the video tried and the GL driver loaded
  bool videoUp = false;
  std::string error;  // why the video did not come up
};

VideoAside& Aside() {
  static VideoAside aside;
  return aside;
}

void SetVideoHints(const WindowOptions& options) {
  Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Touch screens send mouse events too, so a tap is handled like a click.
  Sdl().SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (options.offscreen) Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

// SDL's GL set-up makes a context of its own on a window of its own only to read the driver's
// extensions, which the display tells without one: a context made and thrown away before the
// window's (a few ms with Mesa's software renderer). It makes none when no visual has what is asked
// for, so it is set up here with stereo asked for, which Mesa's visuals lack (where a visual has it,
// SDL goes on as before). True when SDL's GL is set up; the window holds it from then on.
bool SetUpGlWithoutAProbeContext() {
  if (std::strcmp(Sdl().SDL_GetCurrentVideoDriver(), "x11") != 0) return false;
  Sdl().SDL_GL_SetAttribute(SDL_GL_STEREO, 1);
  const bool loaded = Sdl().SDL_GL_LoadLibrary(nullptr) == 0;
  Sdl().SDL_GL_SetAttribute(SDL_GL_STEREO, 0);
  return loaded;
}

void SetGlAttributes() {
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

// Mesa's drivers are one file under many names (hard links), the software renderer among them, and
// the loader maps a file once whatever name opens it: loaded here, it is there for whichever driver
// the display asks for. They lie beside GLVND's GL library, which SDL opens as here. Nothing when
// the environment sends Mesa elsewhere or there is no such file; where the GL is another vendor's,
// the load aside is all that is lost.
void LoadGlDriver() {
  if (std::getenv("LIBGL_DRIVERS_PATH")) return;
  void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
  char origin[PATH_MAX] = {};
  if (!gl || dlinfo(gl, RTLD_DI_ORIGIN, origin) != 0) return;
  const std::string driver = std::string(origin) + "/dri/swrast_dri.so";
  if (::access(driver.c_str(), R_OK) != 0) return;
  // Mesa's part of GLVND and its driver, opened as GLVND and Mesa's loader open them.
  dlopen("libGLX_mesa.so.0", RTLD_LAZY);
  dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL);
}

// What LoadLibrariesAside brought up, once it is done; nothing when it was not started. The caller
// owns its references from then on.
struct TakenAside {
  bool videoUp = false;
  std::string error;
};
std::optional<TakenAside> TakeAside() {
  VideoAside& aside = Aside();
  std::unique_lock lock(aside.mutex);
  if (!aside.started) return std::nullopt;
  aside.ready.wait(lock, [&] { return aside.done; });
  aside.started = false;
  return TakenAside{aside.videoUp, std::move(aside.error)};
}

}  // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::jthread Window::LoadLibrariesAside(std::function<void()> videoTried) {
  VideoAside& aside = Aside();
  {
    std::lock_guard lock(aside.mutex);
    if (aside.started) return std::jthread([videoTried] { if (videoTried) videoTried(); });
    aside.started = true;
    aside.done = false;
  }
  return std::jthread([&aside, videoTried = std::move(videoTried)] {
    bool up = false;
    std::string error;
    std::jthread driver;
    if (Sdl().error.empty()) {
      SetVideoHints(WindowOptions{});
      // The events first: they open the session bus's library, which would otherwise wait for the
      // loader's lock behind the GL driver's tens of ms. The rest of the video (the display's
      // connection, its input method) comes up beside the driver's load.
      const bool events = Sdl().SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
      driver = std::jthread(LoadGlDriver);
      up = Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      if (!up) error = SdlError("no display");
      // The video holds the events from here on.
      if (events) Sdl().SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    // With the window system's connection open, a short one of the caller's own is not the last
    // to close: a display server without other clients (Xvfb) would otherwise reset itself then.
    if (videoTried) videoTried();
    if (driver.joinable()) driver.join();
    std::lock_guard lock(aside.mutex);
    aside.videoUp = up;
    aside.error = std::move(error);
    aside.done = true;
    aside.ready.notify_all();
  });
}

void Window::AwaitLibrariesAside() {
  VideoAside& aside = Aside();
  std::unique_lock lock(aside.mutex);
  aside.ready.wait(lock, [&] { return !aside.started || aside.done; });
}

void Window::NameWindowClass(const std::string& title) {
  SetOwnEnvironment("SDL_VIDEO_X11_WMCLASS", title.c_str());
  SetOwnEnvironment("SDL_VIDEO_WAYLAND_WMCLASS", title.c_str());
}

void Window::DrawSoftwareRasterInline() { SetOwnEnvironment("LP_NUM_THREADS", "0"); }

bool BusLaunchPossible(const std::string& searchPath, const std::string& installedDir) {
  auto runnable = [](const std::string& dir) { return !dir.empty() && ::access((dir + "/dbus-launch").c_str(), X_OK) == 0; };
  if (runnable(installedDir)) return true;
  for (size_t from = 0; from <= searchPath.size();) {
    size_t to = searchPath.find(':', from);
    if (to == std::string::npos) to = searchPath.size();
    if (runnable(searchPath.substr(from, to - from))) return true;
    from = to + 1;
  }
  return false;
}

void Window::SkipABusLaunchThatCannotStart() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  // The user's bus where the library finds it without an address.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) {
    return;
  }
  const char* path = std::getenv("PATH");
  if (BusLaunchPossible(path ? path : "")) return;
  SetOwnEnvironment("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus");
}

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
  // Read while the video may still be coming up aside.
  Texture icon(0, 0);
  std::string iconError;
  if (!options.iconPath.empty()) {
    auto bytes = Storage::ReadAll(options.iconPath);
    Status decoded = bytes ? icon.Decode(*bytes) : Status(Error{bytes.error()});
    if (!decoded) iconError = "window: no icon from " + options.iconPath + ": " + decoded.error();
  }
  std::optional<TakenAside> aside = TakeAside();
  if (const std::string& error = Sdl().error; !error.empty()) return Error{"window: " + error};
  // The offscreen driver is not the one brought up aside.
  if (aside && aside->videoUp && options.offscreen) {
    Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    aside.reset();
  }
  if (aside && !aside->videoUp) return Error{aside->error};
  if (!aside) {
    SetVideoHints(options);
    if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Error{SdlError("no display")};
  }
  TRY(CheckOffscreen(options));
  const bool glSetUp = SetUpGlWithoutAProbeContext();
  SetGlAttributes();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  auto impl = std::make_unique<Impl>();
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = options.width, height = options.height;
  if (options.placement && FitsAScreen(*options.placement)) {
    x = options.placement->x;
    y = options.placement->y;
    width = options.placement->width;
    height = options.placement->height;
  }
  impl->window = Sdl().SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
  // The window took its own hold on SDL's GL (none when it failed).
  if (glSetUp) Sdl().SDL_GL_UnloadLibrary();
  if (!impl->window) {
    std::string message = SdlError("cannot open the window");
    Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Error{message};
  }
  impl->context = Sdl().SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    std::string message = SdlError("no OpenGL 3.3 core context");
    Sdl().SDL_DestroyWindow(impl->window);
    Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Error{message};
  }
  if (std::string missing = LoadGlFunctions(Sdl().SDL_GL_GetProcAddress); !missing.empty()) {
    Sdl().SDL_GL_DeleteContext(impl->context);
    Sdl().SDL_DestroyWindow(impl->window);
    Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return Error{"window: " + missing};
  }
  Sdl().SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  impl->partial.Init(impl->window);
  std::unique_ptr<Window> window(new Window(std::move(impl)));
  if (options.minWidth > 0 && options.minHeight > 0) window->SetMinimumSize(options.minWidth, options.minHeight);
  if (!options.iconPath.empty()) {
    if (iconError.empty()) {
      window->SetIcon(icon);
    } else {
      window->impl_->iconError = std::move(iconError);
    }
  }
  return window;
}

void Window::SetMinimumSize(int width, int height) { Sdl().SDL_SetWindowMinimumSize(impl_->window, width, height); }

void Window::SetIcon(const Texture& icon) {
  if (icon.width() <= 0 || icon.height() <= 0) return;
  // Rows from the top, RGBA bytes: what SDL's RGBA32 surface holds.
  SDL_Surface* surface = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.pixels().data()), icon.width(),
                                                            icon.height(), 32, icon.width() * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  Sdl().SDL_SetWindowIcon(impl_->window, surface);
  Sdl().SDL_FreeSurface(surface);
}

void Window::SetHandCursor(bool hand) {
  if (hand == impl_->handShown) return;
  SDL_Cursor*& cursor = hand ? impl_->hand : impl_->arrow;
  if (!cursor) cursor = Sdl().SDL_CreateSystemCursor(hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
  if (cursor) Sdl().SDL_SetCursor(cursor);
  impl_->handShown = hand;
}

bool Window::handCursor() const { return impl_->handShown; }
const std::string& Window::iconError() const { return impl_->iconError; }

Window::~Window() {
  impl_->partial.Close();
  if (impl_->hand) Sdl().SDL_FreeCursor(impl_->hand);
  if (impl_->arrow) Sdl().SDL_FreeCursor(impl_->arrow);
  Sdl().SDL_GL_DeleteContext(impl_->context);
  Sdl().SDL_DestroyWindow(impl_->window);
  Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::framebufferSize() const {
  int w = 0, h = 0;
  Sdl().SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {w, h};
}

void Window::PollEvents(const std::function<void(const WindowEvent&)>& handler) {
  // Mouse positions come in window points; HiDPI framebuffers have more pixels than that. Asked
  // only when a position comes: most frames of a still screen bring no event.
  std::optional<glm::vec2> scale;
  auto toPixels = [&] {
    if (!scale) {
      int windowW = 1, windowH = 1;
      Sdl().SDL_GetWindowSize(impl_->window, &windowW, &windowH);
      glm::ivec2 fb = framebufferSize();
      scale = glm::vec2{static_cast<float>(fb.x) / std::max(windowW, 1), static_cast<float>(fb.y) / std::max(windowH, 1)};
    }
    return *scale;
  };
  SDL_Event e;
  while (Sdl().SDL_PollEvent(&e)) {
    WindowEvent out;
    switch (e.type) {
      case SDL_QUIT:
        out.type = WindowEvent::Type::CloseRequested;
        handler(out);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        out.type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Type::PointerDown : WindowEvent::Type::PointerUp;
        out.position = glm::vec2(e.button.x, e.button.y) * toPixels();
        handler(out);
        break;
      case SDL_MOUSEMOTION:
        out.type = WindowEvent::Type::PointerMove;
        out.position = glm::vec2(e.motion.x, e.motion.y) * toPixels();
        handler(out);
        break;
      case SDL_KEYDOWN:
        out.type = WindowEvent::Type::Key;
        out.key = KeyName(e.key.keysym.sym);
        // A key held down repeats only where going on is what holding it means: moving, scrolling, zooming.
        if (e.key.repeat && !RepeatsWhenHeld(out.key)) break;
        out.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        out.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        out.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (!out.key.empty()) handler(out);
        break;
      case SDL_MOUSEWHEEL:
        out.type = WindowEvent::Type::Wheel;
        out.amount = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
        if (out.amount != 0) handler(out);
        break;
      case SDL_MULTIGESTURE:
        if (e.mgesture.numFingers != 2 || e.mgesture.dDist == 0) break;
        out.type = WindowEvent::Type::Pinch;
        out.amount = e.mgesture.dDist;
        handler(out);
        break;
      case SDL_WINDOWEVENT: impl_->OnWindowEvent(e.window.event, handler); break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET: impl_->redraw = true; break;
      default: break;
    }
  }
}

void Window::SetHidden(bool hidden) {
  if (hidden) {
    Sdl().SDL_HideWindow(impl_->window);
  } else {
    Sdl().SDL_ShowWindow(impl_->window);
  }
  Sdl().SDL_PumpEvents();
}

bool Window::visible() const {
  return !impl_->minimised && (Sdl().SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void Window::ToggleFullscreen() {
  if (fullscreen()) {
    Sdl().SDL_SetWindowFullscreen(impl_->window, 0);
    // Without a window manager nothing else gives the window its size back.
    if (const auto& before = impl_->beforeFullscreen) {
      Sdl().SDL_SetWindowSize(impl_->window, before->width, before->height);
      Sdl().SDL_SetWindowPosition(impl_->window, before->x, before->y);
    }
    impl_->beforeFullscreen.reset();
  } else {
    WindowPlacement before = placement();
    if (Sdl().SDL_SetWindowFullscreen(impl_->window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) impl_->beforeFullscreen = before;
  }
  impl_->redraw = true;
  // The next present swaps the whole frame, whatever size the window system has got to by then.
  impl_->presentedSize = {-1, -1};
  Sdl().SDL_PumpEvents();
}

bool Window::fullscreen() const {
  return (Sdl().SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

WindowPlacement Window::placement() const {
  if (impl_->beforeFullscreen && fullscreen()) return *impl_->beforeFullscreen;
  WindowPlacement p;
  Sdl().SDL_GetWindowPosition(impl_->window, &p.x, &p.y);
  Sdl().SDL_GetWindowSize(impl_->window, &p.width, &p.height);
  return p;
}

void Window::Raise() {
  if (Sdl().SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) Sdl().SDL_RestoreWindow(impl_->window);
  Sdl().SDL_ShowWindow(impl_->window);
  Sdl().SDL_RaiseWindow(impl_->window);
}

bool Window::TakeRedrawRequest() { return std::exchange(impl_->redraw, false); }

void Window::Present() { Sdl().SDL_GL_SwapWindow(impl_->window); }

// Not in fullscreen: there the window system may show the window at another size than the one the
// back buffer was made for, and a part copied to it lands out of place.
bool Window::keepsBackBuffer() const {
  return impl_->usePartial && impl_->partial.available() && !impl_->beforeFullscreen;
}

bool Window::PresentRegion(const PixelRect& rect) { return PresentRegions(std::span<const PixelRect>(&rect, 1)); }

bool Window::PresentRegions(std::span<const PixelRect> rects) {
  const glm::ivec2 size = framebufferSize();
  const glm::ivec2 before = std::exchange(impl_->presentedSize, size);
  // At a new size the window system may not have given the window its new pixels yet, nor the driver
  // its back buffer: a swap takes the frame as it is.
  if ((before != size && before != glm::ivec2{0, 0}) || !impl_->partial.Present(rects, size.x, size.y)) {
    Sdl().SDL_GL_SwapWindow(impl_->window);
    return false;
  }
  return true;
}

void Window::UsePartialPresent(bool use) {
  // The back buffer after a swap holds nothing known, and the screen may be older than it.
  if (use != impl_->usePartial) impl_->redraw = true;
  impl_->usePartial = use;
}

void Window::UseDriverCopy(bool use) { impl_->partial.UseDriverCopy(use); }

void Window::Resize(int width, int height) {
  Sdl().SDL_SetWindowSize(impl_->window, width, height);
  // Let the window system apply it before the next frame is drawn at the new size.
  Sdl().SDL_PumpEvents();
}

Result<std::shared_ptr<Texture>> Window::ReadFramebuffer() const {
  glm::ivec2 size = framebufferSize();
  if (size.x <= 0 || size.y <= 0) return Error{"window: the framebuffer is empty"};
  size_t row = static_cast<size_t>(size.x) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(size.y));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  if (glGetError() != GL_NO_ERROR) return Error{"window: reading the framebuffer failed"};
  std::vector<uint8_t> topDown(bottomUp.size());
  for (int y = 0; y < size.y; ++y) {
    std::memcpy(&topDown[static_cast<size_t>(y) * row], &bottomUp[static_cast<size_t>(size.y - 1 - y) * row], row);
  }
  // The canvas draws opaque pixels only; what alpha the framebuffer keeps is of no use in a picture.
  for (size_t i = 3; i < topDown.size(); i += 4) topDown[i] = 255;
  auto texture = std::make_shared<Texture>(0, 0);
  texture->SetPixels(size.x, size.y, std::move(topDown));
  return texture;
}

bool SetClipboardText(const std::string& text) {
  // Without a window SDL is not even loaded.
  if (!SdlLoaded() || !Sdl().SDL_WasInit(SDL_INIT_VIDEO)) return false;
  return Sdl().SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace kribble
