// The reply unescape: every row of its table, the word-character rule across scripts, and its errors.
#include <gtest/gtest.h>

#include "promo/unescape.hpp"

namespace {

using FernHollowSdk::Unescape;

// Shared by both tables, with two readings of `out`: in the first it is the whole expected result,
// in the second only a fragment that the error message must contain.
struct Case {
  const char* name;
  // A std::string rather than a char pointer, because some rows hold a zero byte that would end a
  // C string.
  std::string in;
  std::string out;
};

TEST(Unescape, ReplacesEachEscapeOfTheTable) {
  // The less obvious rows, worked out: octal 777 is 511, modulo 256 is 255, so U+00FF in UTF-8.
  // The pair D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Control `[` is 0x5B - 0x40 =
  // 0x1B. A lone surrogate half becomes U+FFFD. One expected text is split before its "A" because
  // a C++ hex escape would otherwise take that A as a further digit.
  const Case cases[] = {
      {"line feed", "a\\nb", "a\nb"},
      {"carriage return", "\\r", "\r"},
      {"tab", "\\t", "\t"},
      {"form feed", "\\f", "\f"},
      {"vertical tab", "\\v", "\v"},
      {"bell", "\\a", "\a"},
      {"backspace", "\\b", "\b"},
      {"escape", "\\e", "\x1B"},
      {"hex, upper and lower digits", "\\x41\\x6a", "Aj"},
      {"hex above 127 is that code point", "\\xe9", "\xC3\xA9"},
      {"hex takes exactly two digits", "\\x414", "A4"},
      {"u escape", "\\u00e9\\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {"surrogate pair is one code point", "\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},
      {"lone high surrogate", "\\uD83Dx", "\xEF\xBF\xBDx"},
      {"high surrogate before a non-surrogate escape", "\\uD83D\\u0041", "\xEF\xBF\xBD" "A"},
      {"lone low surrogate", "\\uDE00", "\xEF\xBF\xBD"},
      {"two high surrogates", "\\uD83D\\uD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"control upper", "\\cA", "\x01"},
      {"control lower", "\\ca", "\x01"},
      {"control at", std::string("\\c@"), std::string(1, '\0')},
      {"control bracket", "\\c[", "\x1B"},
      {"control backslash", "\\c\\", "\x1C"},
      {"control underscore", "\\c_", "\x1F"},
      {"octal one digit", std::string("\\0"), std::string(1, '\0')},
      {"octal three digits", "\\101", "A"},
      {"octal takes at most three digits", "\\1012", "A2"},
      {"octal modulo 256", "\\777", "\xC3\xBF"},
      {"octal stops at 8", "\\78", "\a8"},
      {"escaped slash", "http:\\/\\/h\\/p", "http://h/p"},
      {"doubled backslash", "\\\\", "\\"},
      {"escaped quote", "\\\"", "\""},
      {"other punctuation", "\\-\\.\\ \\{", "-. {"},
      {"symbol outside the BMP is itself", "\\\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"trailing backslash is dropped", "end\\", "end"},
      {"text around escapes is kept", "\xC3\xA9t\xC3\xA9\\n\xE2\x82\xAC", "\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    auto result = Unescape(c.in);
    // ASSERT because the next line dereferences the result; a mismatch there is only an EXPECT, so
    // the later rows still run.
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
    EXPECT_EQ(*result, c.out) << c.name;
  }
}

TEST(Unescape, TextWithoutBackslashIsUnchanged) {
  // The raw tab and the 0x01 byte show that control characters already in the text pass through;
  // only a backslash starts a replacement.
  const std::string text = "{\"a\":\"\xC3\xA9\t\x01\"}\n";
  auto result = Unescape(text);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, text);
}

TEST(Unescape, RefusesWordCharactersAndMalformedEscapes) {
  const Case cases[] = {
      {"latin letter", "\\d", "\\d"},
      {"upper-case letter", "\\N", "\\N"},
      {"digit 8", "\\8", "\\8"},
      {"digit 9", "\\9", "\\9"},
      {"underscore", "\\_", "\\_"},
      {"accented letter (Ll)", "\\\xC3\xA9", "\\\xC3\xA9"},
      {"Cyrillic letter", "\\\xD0\x96", "\\\xD0\x96"},
      {"CJK ideograph (Lo)", "\\\xE4\xB8\xAD", "\\\xE4\xB8\xAD"},
      {"Arabic-Indic digit (Nd)", "\\\xD9\xA3", "\\\xD9\xA3"},
      {"combining acute (Mn)", "\\\xCC\x81", "\\\xCC\x81"},
      {"Devanagari sign visarga (Mc)", "\\\xE0\xA4\x83", "\\\xE0\xA4\x83"},
      {"enclosing circle (Me)", "\\\xE2\x83\x9D", "\\\xE2\x83\x9D"},
      {"enclosing keycap (Me)", "\\\xE2\x83\xA3", "\\\xE2\x83\xA3"},
      {"undertie (Pc)", "\\\xE2\x80\xBF", "\\\xE2\x80\xBF"},
      {"hex with one digit", "\\x4", "\\x"},
      {"hex with a non-digit", "\\x4g", "\\x"},
      {"u with three digits", "\\u123", "\\u"},
      {"u with a non-digit", "\\u12G4", "\\u"},
      {"control without a character", "\\c", "\\c"},
      {"control with a digit", "\\c1", "\\c"},
      {"control with a brace", "\\c{", "\\c"},
  };
  for (const Case& c : cases) {
    // The frame puts each backslash at byte 3 and a space behind each case. So `\x4` meets a space
    // where its second digit is due, and the bare `\c` meets a space instead of the end of the
    // text.
    auto result = Unescape("ok " + c.in + " more");
    ASSERT_FALSE(result.ok()) << c.name << " gave " << *result;
    EXPECT_NE(result.error().find(c.out), std::string::npos) << c.name << ": " << result.error();
    // Three is the length of "ok ": the offset points at the backslash, not at the character that
    // broke the escape.
    EXPECT_NE(result.error().find("offset 3"), std::string::npos) << c.name << ": " << result.error();
  }
}

}  // namespace
