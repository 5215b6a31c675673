// Unescape: resolves backslash escapes in the catalogue reply before it is read as JSON.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace FernHollowSdk {

// Replaces every backslash escape of the text (\n, \x41, \u00e9, \cA, \101, \/ ...) by what it stands
// for, as UTF-8. An escape of a word character of any script (letters, combining marks, decimal
// digits other than 0 to 7, connecting punctuation) that has no meaning is an error, as are too few
// hex digits and a bad control escape. Text without a backslash comes back unchanged.
kribble::Result<std::string> Unescape(std::string_view text);

}  // namespace FernHollowSdk
