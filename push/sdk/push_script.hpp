// The script lines that make the local push SDK deliver events (the driver's `push ...` verb),
// without the verb.
#pragma once

#include <string_view>

#include "engine/command/command.hpp"
#include "engine/core/result.hpp"

namespace kribble {

class LocalPushSdk;

// receive JSON | open JSON | inapp NAME URL FIRST CLOSES | permission FROM TO
// | subscription USERID true|false | email FROMID FROMADDRESS TOID TOADDRESS | token none|VALUE
// A notification is {"body":TEXT,"displayType":NAME,"additionalData":{...}}, all members optional;
// a word `""` stands for an empty text.
Status RunPushScript(LocalPushSdk& sdk, std::string_view line);
// The verbs RunPushScript knows, with their usage lines.
const CommandTable<VerbHandler<Status, LocalPushSdk>>& PushScriptVerbs();

}  // namespace kribble
