// Untrusted text shown in a log line: control characters become escapes, everything else stays.
#include "engine/core/printable_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kribble {
namespace {

TEST(PrintableText, ControlCharactersBecomeEscapesAndTheRestStays) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {"two\nlines\r\tend", "two\\nlines\\r\\tend"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"bell\x07 esc\x1b[2J del\x7f", "bell\\x07 esc\\x1b[2J del\\x7f"},
      {"next line \xC2\x85 and \xC2\x9F", "next line \\u0085 and \\u009f"},
      {"caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC", "caf\xC3\xA9 \xC2\xA0 \xE2\x82\xAC"},  // U+00A0 is no control
      {"a lone \xC2", "a lone \xC2"},
      {"back\\x.jpg", "back\\x.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kribble
