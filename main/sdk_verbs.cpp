/*
 * Hands the words after each verb to the matching script runner, looking the SDK up in the engine
 * at every call and turning the runner's status into a driver reply.
 */
#include "main/sdk_verbs.hpp"

#include "ads/sdk/ad_script.hpp"
#include "ads/sdk/local_ad_sdk.hpp"
#include "main/driver.hpp"
#include "push/sdk/local_push_sdk.hpp"
#include "push/sdk/push_script.hpp"

namespace kribble {

namespace {

using Reply = Result<std::optional<Json::Value>>;

Reply ToReply(const Status& status) {
  if (!status) return Error{status.error()};
  // An empty optional is success with no line to write.
  return std::optional<Json::Value>{};
}

}  // namespace

void AddSdkVerbs(Driver& driver, Engine& engine) {
  driver.AddVerb("ad", AdScriptVerbs().Synopsis("ad"), [&engine](CommandWords& words, std::string_view) -> Reply {
    // The cast gives null for an SDK of another class and for a null from Find alike.
    auto* sdk = dynamic_cast<LocalAdSdk*>(engine.Find<AdSdk>());
    if (!sdk) return Error{"the ad SDK in use is not the local one"};
    return ToReply(RunAdScript(*sdk, words.Rest()));
  });
  driver.AddVerb("push", PushScriptVerbs().Synopsis("push"), [&engine](CommandWords& words, std::string_view) -> Reply {
    auto* sdk = dynamic_cast<LocalPushSdk*>(engine.Find<PushSdk>());
    if (!sdk) return Error{"the push SDK in use is not the local one"};
    return ToReply(RunPushScript(*sdk, words.Rest()));
  });
}

}  // namespace kribble
