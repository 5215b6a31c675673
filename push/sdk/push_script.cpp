#include "push/sdk/push_script.hpp"

#include <array>
#include <string>

#include "ads/sdk/script_words.hpp"
#include "push/sdk/json_text.hpp"
#include "push/sdk/local_push_sdk.hpp"

namespace kribble {

namespace {

Result<PushNotification> ReadNotification(std::string_view text) {
  if (text.empty())
    return Error{"a notification is needed as JSON: {\"body\":...,\"displayType\":...,\"additionalData\":{...}}"};
  Result<Json::Value> json = ParseJsonText(text);
  if (!json) return Error{"the notification is not valid JSON: " + json.error()};
  if (!json->isObject()) return Error{"the notification must be a JSON object"};
  PushNotification notification;
  for (const std::string& key : json->getMemberNames()) {
    if (key != "body" && key != "displayType" && key != "additionalData") {
      return Error{"unknown notification member \"" + key + "\"; use body, displayType or additionalData"};
    }
  }
  if (json->isMember("body")) {
    if (!(*json)["body"].isString()) return Error{"the notification's body must be a string"};
    notification.body = (*json)["body"].asString();
  }
  if (json->isMember("displayType")) {
    const Json::Value& type = (*json)["displayType"];
    auto parsed = type.isString() ? ParseNotificationDisplayType(type.asString()) : std::nullopt;
    if (!parsed) return Error{"displayType must be \"Notification\", \"InAppAlert\" or \"None\""};
    notification.displayType = *parsed;
  }
  if (json->isMember("additionalData")) {
    const Json::Value& data = (*json)["additionalData"];
    if (!data.isObject()) return Error{"additionalData must be a JSON object"};
    notification.additionalData = data;
  }
  return notification;
}

Result<PermissionStatus> ReadPermission(std::string_view word) {
  if (auto status = ParsePermissionStatus(word)) return *status;
  return Error{"unknown permission status \"" + std::string(word) +
               "\"; use NotDetermined, Denied, Authorized, Provisional or Ephemeral"};
}

// Exactly count words, then the end of the line.
Result<std::vector<std::string_view>> ReadWords(ScriptWords& words, size_t count, std::string_view usage) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < count; ++i) {
    std::string_view word = words.Next();
    if (word.empty()) return Error{"usage: push " + std::string(usage)};
    out.push_back(word);
  }
  if (!words.AtEnd()) return Error{"usage: push " + std::string(usage)};
  return out;
}

}  // namespace

Status RunPushScript(LocalPushSdk& sdk, std::string_view line) {
  ScriptWords words(line);
  const std::string_view what = words.Next();
  if (what == "receive" || what == "open") {
    Result<PushNotification> notification = ReadNotification(words.Rest());
    if (!notification) return Error{notification.error()};
    if (what == "receive") {
      sdk.DeliverReceived(std::move(*notification));
    } else {
      sdk.DeliverOpened(NotificationOpenResult{std::move(*notification), {}});
    }
    return Status::Ok();
  }
  if (what == "inapp") {
    auto w = ReadWords(words, 4, "inapp NAME URL FIRST CLOSES");
    if (!w) return Error{w.error()};
    auto first = ScriptWords::ToBool((*w)[2], "FIRST");
    if (!first) return Error{first.error()};
    auto closes = ScriptWords::ToBool((*w)[3], "CLOSES");
    if (!closes) return Error{closes.error()};
    sdk.DeliverInAppClick(
        InAppMessageClick{ScriptWords::ToText((*w)[0]), ScriptWords::ToText((*w)[1]), *first, *closes});
    return Status::Ok();
  }
  if (what == "permission") {
    auto w = ReadWords(words, 2, "permission FROM TO");
    if (!w) return Error{w.error()};
    auto from = ReadPermission((*w)[0]);
    if (!from) return Error{from.error()};
    auto to = ReadPermission((*w)[1]);
    if (!to) return Error{to.error()};
    sdk.DeliverPermissionChange(PermissionStateChanges{*from, *to});
    return Status::Ok();
  }
  if (what == "subscription") {
    auto w = ReadWords(words, 2, "subscription USERID true|false");
    if (!w) return Error{w.error()};
    auto subscribed = ScriptWords::ToBool((*w)[1], "the subscribed flag");
    if (!subscribed) return Error{subscribed.error()};
    sdk.DeliverSubscriptionChange(ScriptWords::ToText((*w)[0]), *subscribed);
    return Status::Ok();
  }
  if (what == "email") {
    auto w = ReadWords(words, 4, "email FROMID FROMADDRESS TOID TOADDRESS");
    if (!w) return Error{w.error()};
    EmailSubscriptionStateChanges changes;
    changes.from = {ScriptWords::ToText((*w)[0]), ScriptWords::ToText((*w)[1])};
    changes.to = {ScriptWords::ToText((*w)[2]), ScriptWords::ToText((*w)[3])};
    sdk.DeliverEmailSubscriptionChange(std::move(changes));
    return Status::Ok();
  }
  if (what == "token") {
    auto w = ReadWords(words, 1, "token none|VALUE");
    if (!w) return Error{w.error()};
    if ((*w)[0] == "none") {
      sdk.SetPushToken(std::nullopt);
    } else {
      sdk.SetPushToken(std::string((*w)[0]));
    }
    return Status::Ok();
  }
  if (what.empty()) return Error{"push needs receive, open, inapp, permission, subscription, email or token"};
  return Error{"unknown push command \"" + std::string(what) +
               "\"; use receive, open, inapp, permission, subscription, email or token"};
}

}  // namespace kribble
