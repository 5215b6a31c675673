/*
 * Text is escaped byte by byte, so a multi-byte UTF-8 sequence becomes one %XX group for each of
 * its bytes.
 */
#include "engine/web/form_encoding.hpp"

namespace kribble {
namespace {

bool StaysAsIs(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

std::string EncodeFormComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Unsigned, because a negative char would index outside kHex; 0xC3 gives "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (StaysAsIs(c)) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Even a field with empty name and value leaves its '=', so an empty out means the first
    // field.
    if (!out.empty()) out.push_back('&');
    out += EncodeFormComponent(name);
    out.push_back('=');
    out += EncodeFormComponent(value);
  }
  return out;
}

}  // namespace kribble
