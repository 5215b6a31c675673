// Random UUIDs, as the push SDK uses them for device ids.
#pragma once

#include <string>
#include <string_view>

namespace kribble {

// A random (version 4) UUID in lower-case hex with dashes: 8-4-4-4-12 digits.
std::string MakeRandomUuid();
// True for 8-4-4-4-12 hex digits with dashes (either case).
bool IsUuid(std::string_view text);

}  // namespace kribble
