// CheckJsonTokens: what jsoncpp would let pass in catalogue text against the JSON grammar, caught first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace FernHollowSdk {

// jsoncpp reads a NUL outside strings as the end of the text, so whatever follows it would be
// ignored, it takes numbers the grammar forbids ("01", "1.", "-", "+1") and it skips comments
// ("/* */", "//") between tokens: all are errors here.
// It also refuses numbers beyond the range of a double, which the catalogue keeps as written: for
// those the result is a copy of the text, of the same length, with their digits set to 0, to be
// parsed in place of the original while the numbers' text is taken from the original. Nothing when
// the text can be parsed as it is.
kribble::Result<std::optional<std::string>> CheckJsonTokens(std::string_view json);

}  // namespace FernHollowSdk
