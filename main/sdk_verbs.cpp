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
  return std::optional<Json::Value>{};
}

}  // namespace

void AddSdkVerbs(Driver& driver, Engine& engine) {
  driver.AddVerb("ad", "ad next-load|next-show|close|click|rewarded ...", [&engine](const std::vector<std::string>&, std::string_view rest) -> Reply {
    auto* sdk = dynamic_cast<LocalAdSdk*>(engine.Find<AdSdk>());
    if (!sdk) return Error{"the ad SDK in use is not the local one"};
    return ToReply(RunAdScript(*sdk, rest));
  });
  driver.AddVerb("push", "push receive|open|inapp|permission|subscription|email|token ...", [&engine](const std::vector<std::string>&, std::string_view rest) -> Reply {
    auto* sdk = dynamic_cast<LocalPushSdk*>(engine.Find<PushSdk>());
    if (!sdk) return Error{"the push SDK in use is not the local one"};
    return ToReply(RunPushScript(*sdk, rest));
  });
}

}  // namespace kribble
