/*
 * Registers a driver verb that takes one word, offline or online, and sets the shared platform
 * control's reachability and ping answers to match.
 */
#include "main/net_verb.hpp"

#include "engine/platform/recording_platform_control.hpp"
#include "main/driver.hpp"

namespace kribble {

void AddNetVerb(Driver& driver, std::shared_ptr<RecordingPlatformControl> control) {
  driver.AddVerb("net", "net offline|online",
                 [control = std::move(control)](CommandWords& words, std::string_view usage) -> Driver::Reply {
                   const auto state = TRY(ReadWords(words, 1, 1, UsageError(usage)));
                   // Checked before the control is touched, so a mistyped word changes nothing and
                   // its error ends the run.
                   if (state[0] != "offline" && state[0] != "online") return Error{UsageError(usage)};
                   const bool online = state[0] == "online";
                   control->SetReachability(online ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable);
                   control->SetPingsAnswer(online);
                   return std::optional<Json::Value>{};
                 });
}

}  // namespace kribble
