#include "ads/sdk/ad_script.hpp"

#include <functional>
#include <optional>
#include <string>

#include "ads/sdk/local_ad_sdk.hpp"
#include "engine/command/command.hpp"

namespace kribble {

namespace {

using AdVerb = std::function<Status(LocalAdSdk& sdk, CommandWords& words, std::string_view verb)>;

// "ok" or "fail CODE [DESCRIPTION]": the outcome of the next load or show.
Result<std::optional<AdError>> ReadOutcome(CommandWords& words, std::string_view verb) {
  std::string_view kind = words.Next();
  if (kind == "ok") {
    if (!words.AtEnd()) return Error{"ad " + std::string(verb) + " ok takes nothing more"};
    return std::optional<AdError>{};
  }
  if (kind != "fail") return Error{"ad " + std::string(verb) + " needs ok or fail CODE DESCRIPTION"};
  const int code = TRY(ReadInt(words.Next(), "the error code"));
  return std::optional<AdError>{AdError{code, std::string(words.Rest())}};
}

Status NextLoad(LocalAdSdk& sdk, CommandWords& words, std::string_view verb) {
  sdk.QueueLoadOutcome(TRY(ReadOutcome(words, verb)));
  return Status::Ok();
}

Status NextShow(LocalAdSdk& sdk, CommandWords& words, std::string_view verb) {
  sdk.QueueShowOutcome(TRY(ReadOutcome(words, verb)));
  return Status::Ok();
}

Status Close(LocalAdSdk& sdk, CommandWords& words, std::string_view verb) {
  if (!words.AtEnd()) return Error{"ad " + std::string(verb) + " takes nothing more"};
  return sdk.CloseInterstitial();
}

Status Click(LocalAdSdk& sdk, CommandWords& words, std::string_view verb) {
  if (!words.AtEnd()) return Error{"ad " + std::string(verb) + " takes nothing more"};
  return sdk.ClickInterstitial();
}

Status Rewarded(LocalAdSdk& sdk, CommandWords& words, std::string_view) {
  const bool available = TRY(ReadBool(words.Next(), "ad rewarded"));
  if (!words.AtEnd()) return Error{"ad rewarded takes one word, true or false"};
  sdk.RaiseRewardedAvailability(available);
  return Status::Ok();
}

const CommandTable<AdVerb>& AdVerbs() {
  static const CommandTable<AdVerb> table{
      {"next-load", "next-load ok | next-load fail CODE [DESCRIPTION]", NextLoad},
      {"next-show", "next-show ok | next-show fail CODE [DESCRIPTION]", NextShow},
      {"close", "close", Close},
      {"click", "click", Click},
      {"rewarded", "rewarded true|false", Rewarded},
  };
  return table;
}

}  // namespace

Status RunAdScript(LocalAdSdk& sdk, std::string_view line) {
  CommandWords words(line);
  const auto* verb = TRY(AdVerbs().Lookup("ad", words.Next()));
  return verb->handler(sdk, words, verb->name);
}

}  // namespace kribble
