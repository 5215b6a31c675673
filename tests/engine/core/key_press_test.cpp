// Key presses as the driver and the window name them: SDL key names with '+'-joined modifiers.
#include <gtest/gtest.h>

#include "engine/core/key_press.hpp"

namespace kribble::testing {
namespace {

TEST(KeyPress, ReadsModifiersThenTheKeyInAnyCase) {
  struct Case {
    const char* text;
    KeyPress press;
  };
  const Case cases[] = {
      {"T", {"T", false, false, false}},
      {"space", {"SPACE", false, false, false}},
      {"Shift+Tab", {"TAB", true, false, false}},
      {"ctrl+q", {"Q", false, true, false}},
      {"Control+W", {"W", false, true, false}},
      {"Alt+Return", {"RETURN", false, false, true}},
      {"Ctrl+Shift+Alt+F11", {"F11", true, true, true}},
      // Names with a space or a '+' of their own.
      {"Keypad Enter", {"KEYPAD ENTER", false, false, false}},
      {"Keypad +", {"KEYPAD +", false, false, false}},
      {"Shift+Keypad +", {"KEYPAD +", true, false, false}},
      {"+", {"+", false, false, false}},
      {"Ctrl++", {"+", false, true, false}},
  };
  for (const Case& c : cases) {
    auto press = ParseKeyPress(c.text);
    ASSERT_TRUE(press.ok()) << c.text << ": " << press.error();
    EXPECT_EQ(*press, c.press) << c.text;
  }
}

TEST(KeyPress, RefusesWhatNamesNoKey) {
  for (const char* text : {"", "Shift+", "Hyper+Tab", "Ctrl+Meta+Q", "Tab\tx"}) {
    EXPECT_FALSE(ParseKeyPress(text).ok()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace kribble::testing
