// Text decoding: a reply body turned into UTF-8 by the charset its content type names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kribble {

// The charset parameter of a content type, unquoted and lower-case; empty when there is none.
std::string CharsetOfContentType(std::string_view contentType);
// UTF-8 (and an empty charset) pass through unchanged; other charsets are converted. A charset this
// system cannot convert is taken as UTF-8; bytes invalid in the named charset become U+FFFD.
std::string DecodeToUtf8(std::span<const uint8_t> bytes, std::string_view charset);

}  // namespace kribble
