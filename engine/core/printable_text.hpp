// Untrusted text (a content file's key, a server's name) made safe to show in one log line.
#pragma once

#include <string>
#include <string_view>

namespace kribble {

// Control characters written as escapes: \n, \t and \r as such, the others below U+0020 and DEL as
// \xNN, U+0080 to U+009F as \uNNNN; every other byte as it is.
std::string PrintableText(std::string_view text);

}  // namespace kribble
