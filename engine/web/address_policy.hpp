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

// A redirect from one address to another: the target meets CheckWebAddress, is no unspecified
// address (0.0.0.0, ::, which reach this computer), and leads from a host that is neither loopback
// nor on a private network to neither of those (the rule browsers keep for private networks).
// Host names are judged as written, without a lookup; "localhost" counts as loopback.
Status CheckRedirect(std::string_view from, std::string_view to);

}  // namespace kribble
