/*
 * Builds store links in two steps: a host becomes a pattern, then FormatLink fills in the value.
 * FormatLink does no encoding, so query values go through PercentEncodeQueryValue first.
 */
#include "promo/store_link.hpp"

namespace FernHollowSdk {

std::string PlayStoreUrlPattern(const std::string& host) { return host + "/store/apps/details?id={0}"; }

std::string AppStoreUrlPattern(const std::string& host) { return host + "/app/apple-store/id{0}"; }

std::string FormatLink(const std::string& pattern, const std::string& value) {
  std::string out;
  out.reserve(pattern.size() + value.size());
  size_t pos = 0;
  while (true) {
    size_t at = pattern.find("{0}", pos);
    if (at == std::string::npos) break;
    out.append(pattern, pos, at - pos);
    out += value;
    // Only the pattern is searched, so a "{0}" inside the value is not expanded again.
    pos = at + 3;
  }
  out.append(pattern, pos);
  return out;
}

std::string PercentEncodeQueryValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7F: 0xE9 becomes %E9.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace FernHollowSdk
