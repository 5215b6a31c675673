// KeyPress: one key going down with the modifiers held, named as SDL names keys, in upper case.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace kribble {

struct KeyPress {
  std::string name;  // "TAB", "RETURN", "KEYPAD ENTER", "PAGEUP", "T"
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const KeyPress&) const = default;
};

// "Shift+Tab", "Ctrl+Q", "space", "Keypad Enter", "Ctrl++": modifiers first, each followed by '+',
// then the key's name; case does not matter.
Result<KeyPress> ParseKeyPress(std::string_view text);

}  // namespace kribble
