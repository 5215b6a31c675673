// Focusable: an object other than a button that the keyboard focus can rest on (the 3D viewer, a
// scroll view); while focused it is offered the keys first.
#pragma once

#include <functional>

#include "engine/core/component.hpp"
#include "engine/core/key_press.hpp"

namespace kribble {

class Focusable final : public ComponentOf<Focusable, Component> {
 public:
  static constexpr const char* kTypeName = "Focusable";

  Focusable() = default;
  // As with a button's click handlers, the key handler belongs to the code that set it.
  Focusable(const Focusable& other) : ComponentOf(other) {}

  // True when it took the key; a key it leaves moves the focus as usual.
  std::function<bool(const KeyPress&)> onKey;
};

}  // namespace kribble
