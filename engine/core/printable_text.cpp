/*
 * Copies text byte by byte and writes control characters as visible escapes, so that a line break
 * in the input can't split the output.
 */
#include "engine/core/printable_text.hpp"

#include <fmt/format.h>

namespace kribble {

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      // Byte 0x1b, for example, becomes the four characters \x1b.
      out += fmt::format("\\x{:02x}", c);
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080 to U+009F, the second set of control characters, in UTF-8.
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[++i]));
    } else {
      // Other multi-byte UTF-8 passes through unchanged, as does a 0xc2 that ends the text.
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace kribble
