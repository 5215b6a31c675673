// The script lines that steer the local ad SDK (the driver's `ad ...` verb), without the verb.
#pragma once

#include <string_view>

#include "engine/command/command.hpp"
#include "engine/core/result.hpp"

namespace kribble {

class LocalAdSdk;

// next-load ok | next-load fail CODE [DESCRIPTION] | next-show ok | next-show fail CODE [DESCRIPTION]
// | close | click | rewarded true|false
Status RunAdScript(LocalAdSdk& sdk, std::string_view line);
// The verbs RunAdScript knows, with their usage lines.
const CommandTable<VerbHandler<Status, LocalAdSdk>>& AdScriptVerbs();

}  // namespace kribble
