#include "ads/sdk/ad_script.hpp"

#include <optional>
#include <string>

#include "ads/sdk/local_ad_sdk.hpp"
#include "ads/sdk/script_words.hpp"

namespace kribble {

namespace {

// "ok" or "fail CODE [DESCRIPTION]": the outcome of the next load or show.
Result<std::optional<AdError>> ReadOutcome(ScriptWords& words, std::string_view verb) {
  std::string_view kind = words.Next();
  if (kind == "ok") {
    if (!words.AtEnd()) return Error{"ad " + std::string(verb) + " ok takes nothing more"};
    return std::optional<AdError>{};
  }
  if (kind != "fail") return Error{"ad " + std::string(verb) + " needs ok or fail CODE DESCRIPTION"};
  auto code = ScriptWords::ToInt(words.Next(), "the error code");
  if (!code) return Error{code.error()};
  return std::optional<AdError>{AdError{*code, std::string(words.Rest())}};
}

}  // namespace

Status RunAdScript(LocalAdSdk& sdk, std::string_view line) {
  ScriptWords words(line);
  std::string_view what = words.Next();
  if (what == "next-load" || what == "next-show") {
    auto outcome = ReadOutcome(words, what);
    if (!outcome) return Error{outcome.error()};
    if (what == "next-load") {
      sdk.QueueLoadOutcome(std::move(*outcome));
    } else {
      sdk.QueueShowOutcome(std::move(*outcome));
    }
    return Status::Ok();
  }
  if (what == "close" || what == "click") {
    if (!words.AtEnd()) return Error{"ad " + std::string(what) + " takes nothing more"};
    return what == "close" ? sdk.CloseInterstitial() : sdk.ClickInterstitial();
  }
  if (what == "rewarded") {
    auto available = ScriptWords::ToBool(words.Next(), "ad rewarded");
    if (!available) return Error{available.error()};
    if (!words.AtEnd()) return Error{"ad rewarded takes one word, true or false"};
    sdk.RaiseRewardedAvailability(*available);
    return Status::Ok();
  }
  if (what.empty()) return Error{"ad needs next-load, next-show, close, click or rewarded"};
  return Error{"unknown ad command \"" + std::string(what) + "\"; use next-load, next-show, close, click or rewarded"};
}

}  // namespace kribble
