// WindowOptions: how the desktop window opens.
#pragma once

#include <string>

namespace kribble {

struct WindowOptions {
  std::string title = "Kribble";
  // Portrait like the phone the canvas was laid out for.
  int width = 540;
  int height = 960;
  bool resizable = true;
  // Off for scripted runs and benchmarks, where frames should not wait for the display.
  bool vsync = true;
  // No display server: SDL's offscreen video driver with an EGL context (headless screenshots).
  bool offscreen = false;
};

}  // namespace kribble
