// WindowEvent: what the desktop window reports, in the engine's terms rather than SDL's.
#pragma once

#include <string>

#include <glm/glm.hpp>

namespace kribble {

struct WindowEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, PointerLeft, Key, Background, Foreground, Resized, CloseRequested };
  Type type = Type::PointerMove;
  glm::vec2 position{0};  // framebuffer pixels from the top left (pointer events; PointerLeft: the window)
  std::string key;        // upper-case key name ("T", "ESCAPE") for Key
};

}  // namespace kribble
