/*
 * Turns script lines into calls on the local push SDK. RunPushScript looks the verb up in the
 * table, and its handler reads the remaining words, converts them and makes one Deliver or
 * SetPushToken call. Arguments are converted before that call, so a line with a bad argument
 * returns an error and queues nothing. The Deliver calls only queue, so handlers and observers run
 * in a later poll, whereas a token change takes effect at once.
 */
#include "push/sdk/push_script.hpp"

#include <string>
#include <vector>

#include "engine/command/command.hpp"
#include "push/sdk/local_push_sdk.hpp"

namespace kribble {

namespace {

using PushVerb = VerbHandler<Status, LocalPushSdk>;

// Builds a notification from JSON and stops at the first problem. Members left out keep the
// struct's defaults, so {} gives an empty body, display type Notification and no additional data.
Result<PushNotification> ReadNotification(std::string_view text) {
  if (text.empty())
    return Error{"a notification is needed as JSON: {\"body\":...,\"displayType\":...,\"additionalData\":{...}}"};
  Result<Json::Value> json = ParseJsonText(text);
  if (!json) return Error{"the notification is not valid JSON: " + json.error()};
  if (!json->isObject()) return Error{"the notification must be a JSON object"};
  PushNotification notification;
  // Unknown members are refused before any value is read, so a misspelling such as "displaytype"
  // gives an error instead of silently leaving the default.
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
    // A value that is not a string takes the same path as an unknown name, so 3 and "Popup" get
    // the same message.
    auto parsed = type.isString() ? ParseNotificationDisplayType(type.asString()) : std::nullopt;
    if (!parsed) return Error{"displayType must be \"Notification\", \"InAppAlert\" or \"None\""};
    notification.displayType = *parsed;
  }
  if (json->isMember("additionalData")) {
    const Json::Value& data = (*json)["additionalData"];
    if (!data.isObject()) return Error{"additionalData must be a JSON object"};
    // An empty object still counts as present: "additionalData":{} sets the optional, while
    // leaving the member out does not.
    notification.additionalData = data;
  }
  return notification;
}

Result<PermissionStatus> ReadPermission(std::string_view word) {
  if (auto status = ParsePermissionStatus(word)) return *status;
  return Error{"unknown permission status \"" + std::string(word) +
               "\"; use NotDetermined, Denied, Authorized, Provisional or Ephemeral"};
}

Status Receive(LocalPushSdk& sdk, CommandWords& words, std::string_view) {
  sdk.DeliverReceived(TRY(ReadNotification(words.Rest())));
  return Status::Ok();
}

Status Open(LocalPushSdk& sdk, CommandWords& words, std::string_view) {
  // The empty second member is the action id, so a scripted open stands for a tap on the
  // notification itself, not on a button.
  sdk.DeliverOpened(NotificationOpenResult{TRY(ReadNotification(words.Rest())), {}});
  return Status::Ok();
}

Status InApp(LocalPushSdk& sdk, CommandWords& words, std::string_view usage) {
  auto w = TRY(ReadWords(words, 4, 4, UsageError(usage)));
  // Both flags are parsed before the click is built, so an error in the last word also stops the
  // delivery.
  const bool first = TRY(ReadBool(w[2], "FIRST"));
  const bool closes = TRY(ReadBool(w[3], "CLOSES"));
  sdk.DeliverInAppClick(InAppMessageClick{ReadText(w[0]), ReadText(w[1]), first, closes});
  return Status::Ok();
}

Status Permission(LocalPushSdk& sdk, CommandWords& words, std::string_view usage) {
  auto w = TRY(ReadWords(words, 2, 2, UsageError(usage)));
  const PermissionStatus from = TRY(ReadPermission(w[0]));
  const PermissionStatus to = TRY(ReadPermission(w[1]));
  sdk.DeliverPermissionChange(PermissionStateChanges{from, to});
  return Status::Ok();
}

// Takes only the new state; the SDK supplies the old flag and uses its current token for both
// sides. A token line meant to show in the change must therefore come before this one.
Status Subscription(LocalPushSdk& sdk, CommandWords& words, std::string_view usage) {
  auto w = TRY(ReadWords(words, 2, 2, UsageError(usage)));
  const bool subscribed = TRY(ReadBool(w[1], "the subscribed flag"));
  sdk.DeliverSubscriptionChange(ReadText(w[0]), subscribed);
  return Status::Ok();
}

Status Email(LocalPushSdk& sdk, CommandWords& words, std::string_view usage) {
  auto w = TRY(ReadWords(words, 4, 4, UsageError(usage)));
  EmailSubscriptionStateChanges changes;
  // The words go in pairs of id and address, old state first: email "" "" id1 mail1 reports a
  // change from an empty subscription to id1 with mail1.
  changes.from = {ReadText(w[0]), ReadText(w[1])};
  changes.to = {ReadText(w[2]), ReadText(w[3])};
  sdk.DeliverEmailSubscriptionChange(std::move(changes));
  return Status::Ok();
}

Status Token(LocalPushSdk& sdk, CommandWords& words, std::string_view usage) {
  auto w = TRY(ReadWords(words, 1, 1, UsageError(usage)));
  // The word none is reserved for removing the token. Neither branch alters the subscribed flag or
  // notifies observers.
  if (w[0] == "none") {
    sdk.SetPushToken(std::nullopt);
  } else {
    sdk.SetPushToken(std::string(w[0]));
  }
  return Status::Ok();
}

}  // namespace

// Built on the first call and kept for the program's life, so the returned reference stays valid.
// Each row's usage text has to match the words its handler reads.
const CommandTable<PushVerb>& PushScriptVerbs() {
  static const CommandTable<PushVerb> table{
      {"receive", "receive JSON", Receive},
      {"open", "open JSON", Open},
      {"inapp", "inapp NAME URL FIRST CLOSES", InApp},
      {"permission", "permission FROM TO", Permission},
      {"subscription", "subscription USERID true|false", Subscription},
      {"email", "email FROMID FROMADDRESS TOID TOADDRESS", Email},
      {"token", "token none|VALUE", Token},
  };
  return table;
}

Status RunPushScript(LocalPushSdk& sdk, std::string_view line) {
  return RunFamilyVerb(PushScriptVerbs(), "push", line, sdk);
}

}  // namespace kribble
