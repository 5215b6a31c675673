// Window: the desktop window with its OpenGL 3.3 core context, its events and its framebuffer.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include <glm/glm.hpp>

#include "engine/core/result.hpp"
#include "engine/window/canvas_view.hpp"
#include "engine/window/window_event.hpp"
#include "engine/window/window_options.hpp"

namespace kribble {

class Texture;

// Whether the session bus library could launch a bus: a dbus-launch program it may run, in the
// directory it was installed for or on the search path.
bool BusLaunchPossible(const std::string& searchPath, const std::string& installedDir = "/usr/bin");

class Window {
 public:
  // One window at a time; fails with a readable message when no display or GL 3.3 can be had.
  static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
  // Loads the window's libraries (SDL2 and what it brings, and the GL driver) and brings SDL's video
  // up on threads of their own, so that a start which will open a window does other work meanwhile;
  // the next Open waits for them and takes the video over. videoTried runs on that thread once the
  // video came up or failed (the caller's own look at the display goes there). The returned thread
  // joins when it is destroyed.
  static std::jthread LoadLibrariesAside(std::function<void()> videoTried = nullptr);
  // Waits until what LoadLibrariesAside loads is loaded (at once when it was not started): the
  // loader takes one lock for each library it opens, so a library that is not needed before the
  // first frame is better opened after these.
  static void AwaitLibrariesAside();
  // Names the window class after the title, which is what desktop launchers match against the menu
  // entry's StartupWMClass (SDL would take the executable's name). SDL reads it from the
  // environment, and writing the environment while another thread reads it (fontconfig does) can
  // crash that thread: call this before the program starts any thread. Whoever set it keeps it.
  static void NameWindowClass(const std::string& title);
  // Mesa's software renderer draws on the thread that draws unless LP_NUM_THREADS asks for raster
  // threads (whoever set it keeps it). Its threads all wake for every frame however little of it
  // changed, which costs more than drawing the few pixels a frame of the window changes. Through the
  // environment too: call this before the program starts any thread.
  static void DrawSoftwareRasterInline();
  // With no session bus known (no address set, no user bus in the runtime directory), SDL's start has
  // the bus library launch a bus, which forks the whole process to run dbus-launch; where there is no
  // dbus-launch that fork is all it does, and it stands between SDL's libraries and the GL driver's.
  // An address the library gives up on at once stands in for it then. Through the environment too:
  // call this before the program starts any thread.
  static void SkipABusLaunchThatCannotStart();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Hands every pending event to the handler, positions already in framebuffer pixels.
  void PollEvents(const std::function<void(const WindowEvent&)>& handler);
  glm::ivec2 framebufferSize() const;
  // Shows the frame drawn since the last call.
  void Present();
  // True where the window can show one rectangle of its back buffer and leave the back buffer as it
  // was (and partial presenting is not turned off), so that a frame need draw only what changed.
  bool keepsBackBuffer() const;
  // Shows that rectangle (framebuffer pixels from the bottom left) of the back buffer, which stays as
  // it is; only where keepsBackBuffer(). False when the window had been resized (or the window system
  // refused a part of an earlier present, as it does while a resize is on its way): then the whole
  // frame was shown by a swap, after which the back buffer holds nothing known.
  bool PresentRegion(const PixelRect& rect);
  // The same for the rectangles a frame drew, each of them shown.
  bool PresentRegions(std::span<const PixelRect> rects);
  // Turns partial presenting off or on again (tests and benchmarks measure the other way with it).
  void UsePartialPresent(bool use);
  // Presents parts by the driver's own copy even where their pixels are sent instead (tests).
  void UseDriverCopy(bool use);
  // The pixels drawn so far into the frame not yet presented, rows from the top.
  Result<std::shared_ptr<Texture>> ReadFramebuffer() const;
  // Resizes the window (tests and benchmarks use this; people drag the border).
  void Resize(int width, int height);
  void SetMinimumSize(int width, int height);
  void SetIcon(const Texture& icon);
  // The pointing hand over something that takes a click, else the arrow.
  void SetHandCursor(bool hand);
  bool handCursor() const;
  // Why the icon of the options could not be set; empty when it was (or none was asked for).
  const std::string& iconError() const;
  // Hides or shows the window, as minimising does (tests and benchmarks: without a window manager
  // nothing minimises).
  void SetHidden(bool hidden);
  // False while minimised or hidden: nothing drawn would be seen.
  bool visible() const;
  // Fullscreen on the screen it is on, or back to the window it was.
  void ToggleFullscreen();
  bool fullscreen() const;
  // Where the window is and how large, outside fullscreen (in fullscreen: the window it goes back to).
  WindowPlacement placement() const;
  // Brings the window to the front, out of its minimised state (a second start asks for this).
  void Raise();
  // True once after the window system lost or exposed the window's pixels, or resized it.
  bool TakeRedrawRequest();

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Puts text on the system clipboard; false when no window system is up or it refused.
bool SetClipboardText(const std::string& text);

}  // namespace kribble
