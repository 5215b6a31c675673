// WindowEvent: what the desktop window reports, in the engine's terms rather than SDL's.
#pragma once

#include <string>

#include <glm/glm.hpp>

namespace kribble {

struct WindowEvent {
  enum class Type {
    PointerDown, PointerMove, PointerUp, PointerLeft, Wheel, Pinch, Key, Background, Foreground, Resized, CloseRequested
  };
  Type type = Type::PointerMove;
  glm::vec2 position{0};  // framebuffer pixels from the top left (pointer events; PointerLeft: the window)
  std::string key;        // upper-case SDL key name ("T", "ESCAPE", "PAGEUP") for Key
  bool shift = false, ctrl = false, alt = false;  // modifiers held with the key
  float amount = 0;  // Wheel: notches, positive away from the user; Pinch: how far the fingers spread (+) or closed
};

}  // namespace kribble
