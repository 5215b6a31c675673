/*
 * Turns the text of an ad script line into calls on the local SDK. The table maps a verb to its
 * handler, which reads its arguments from the remaining words and returns a Status, with TRY
 * passing a parse error straight back. Load and show outcomes are queued for later requests, while
 * close, click and rewarded act on the SDK at once.
 */
#include "ads/sdk/ad_script.hpp"

#include <functional>
#include <optional>
#include <string>

#include "ads/sdk/local_ad_sdk.hpp"
#include "engine/command/command.hpp"

namespace kribble {

namespace {

using AdVerb = VerbHandler<Status, LocalAdSdk>;

// "ok" or "fail CODE [DESCRIPTION]": the outcome of the next load or show.
Result<std::optional<AdError>> ReadOutcome(CommandWords& words, const std::string& verb) {
  std::string_view kind = words.Next();
  if (kind == "ok") {
    TRY(ExpectEnd(words, verb + " ok takes nothing more"));
    // An empty optional inside a successful Result means a scripted success; a parse error is the
    // Result's own Error, so the two cannot be confused.
    return std::optional<AdError>{};
  }
  if (kind != "fail") return Error{verb + " needs ok or fail CODE DESCRIPTION"};
  const int code = TRY(ReadInt(words.Next(), "the error code"));
  // The description is the rest of the line, so it may hold spaces: "fail 7 no fill" gives code 7
  // and "no fill".
  return std::optional<AdError>{AdError{code, std::string(words.Rest())}};
}

Status NextLoad(LocalAdSdk& sdk, CommandWords& words, std::string_view) {
  // A malformed line returns here before anything is queued, leaving earlier outcomes as they
  // were.
  sdk.QueueLoadOutcome(TRY(ReadOutcome(words, "ad next-load")));
  return Status::Ok();
}

Status NextShow(LocalAdSdk& sdk, CommandWords& words, std::string_view) {
  sdk.QueueShowOutcome(TRY(ReadOutcome(words, "ad next-show")));
  return Status::Ok();
}

Status Close(LocalAdSdk& sdk, CommandWords& words, std::string_view) {
  TRY(ExpectEnd(words, "ad close takes nothing more"));
  return sdk.CloseInterstitial();
}

Status Click(LocalAdSdk& sdk, CommandWords& words, std::string_view) {
  TRY(ExpectEnd(words, "ad click takes nothing more"));
  return sdk.ClickInterstitial();
}

Status Rewarded(LocalAdSdk& sdk, CommandWords& words, std::string_view) {
  const bool available = TRY(ReadBool(words.Next(), "ad rewarded"));
  TRY(ExpectEnd(words, "ad rewarded takes one word, true or false"));
  sdk.RaiseRewardedAvailability(available);
  return Status::Ok();
}

}  // namespace

const CommandTable<AdVerb>& AdScriptVerbs() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const CommandTable<AdVerb> table{
      {"next-load", "next-load ok | next-load fail CODE [DESCRIPTION]", NextLoad},
      {"next-show", "next-show ok | next-show fail CODE [DESCRIPTION]", NextShow},
      {"close", "close", Close},
      {"click", "click", Click},
      {"rewarded", "rewarded true|false", Rewarded},
  };
  return table;
}

Status RunAdScript(LocalAdSdk& sdk, std::string_view line) { return RunFamilyVerb(AdScriptVerbs(), "ad", line, sdk); }

}  // namespace kribble
