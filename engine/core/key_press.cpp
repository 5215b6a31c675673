/*
 * Parses text such as "Ctrl++" into a key press by upper-casing it, peeling modifiers off the
 * front and keeping what remains as the key's name.
 */
#include "engine/core/key_press.hpp"

#include <cctype>

namespace kribble {

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  // toupper is undefined for negative values other than EOF, hence the cast through unsigned char
  // for bytes above 127.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

Result<KeyPress> ParseKeyPress(std::string_view text) {
  KeyPress press;
  std::string rest = Upper(text);
  for (;;) {
    const size_t plus = rest.find('+');
    // A '+' that ends the text, or follows a space ("Keypad +"), belongs to the key's name.
    if (plus == std::string::npos || plus == 0 || plus + 1 == rest.size()) break;
    const std::string modifier = rest.substr(0, plus);
    if (modifier == "SHIFT") {
      press.shift = true;
    } else if (modifier == "CTRL" || modifier == "CONTROL") {
      press.ctrl = true;
    } else if (modifier == "ALT") {
      press.alt = true;
    } else {
      return Error{"unknown modifier " + std::string(text.substr(0, plus)) + " (use Shift, Ctrl or Alt)"};
    }
    // "CTRL++" has its first '+' at 4, so this leaves "+", and the next pass stops there because
    // plus is 0.
    rest.erase(0, plus + 1);
  }
  // "Shift+" names no key; "Keypad +" and "+" do.
  if (rest.empty() || (rest.size() > 1 && rest.back() == '+' && rest[rest.size() - 2] != ' ')) {
    return Error{"a key press needs a key name after its modifiers"};
  }
  for (char c : rest) {
    if (std::iscntrl(static_cast<unsigned char>(c))) return Error{"a key name holds no control characters"};
  }
  press.name = std::move(rest);
  return press;
}

}  // namespace kribble
