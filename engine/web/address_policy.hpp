// The one rule for web addresses that Kribble fetches or opens, checked with libcurl's own parser
// so that the host checked is the host connected to.
#pragma once

#include <string_view>

#include "engine/core/result.hpp"

namespace kribble {

// An absolute http or https address (the scheme in any case) followed by "//" and a host, with
// a port from 1 to 65535 if one is given, and no space, control character or backslash anywhere.
// No scheme is guessed. The error is the reason, e.g. "the address contains a space".
Status CheckWebAddress(std::string_view address);

}  // namespace kribble
