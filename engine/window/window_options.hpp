// WindowOptions: how the desktop window opens.
#pragma once

#include <optional>
#include <string>

namespace kribble {

// Where a window sat on the desktop and how large it was, in window points.
struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowPlacement&) const = default;
};

struct WindowOptions {
  std::string title = "Kribble";
  // Portrait like the phone the canvas was laid out for.
  int width = 540;
  int height = 960;
  bool resizable = true;
  // Smaller than this the canvas would be unreadable; 0: no minimum.
  int minWidth = 270;
  int minHeight = 480;
  // Where the window was left last time; used only where it still lies wholly on a screen, else the
  // window opens centred at the size above.
  std::optional<WindowPlacement> placement;
  // A PNG for the window's icon; empty: none. One that cannot be read leaves the window without one.
  std::string iconPath;
  // Off for scripted runs and benchmarks, where frames should not wait for the display.
  bool vsync = true;
  // No display server: SDL's offscreen video driver with an EGL context (headless screenshots).
  bool offscreen = false;
};

}  // namespace kribble
