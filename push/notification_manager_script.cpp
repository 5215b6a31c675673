/*
 * Configures the push SDK when the script starts and writes what the SDK reports to the engine
 * log. OnStart sets the log level and consent, runs the init chain, and then registers the
 * observers. The notification handlers need only a log, whereas the observers reach the script
 * through a Ref. SendNotification is a separate path that asks for the user's id and posts a test
 * message to it.
 */
#include "push/notification_manager_script.hpp"

#include <cassert>
#include <string>

#include "engine/core/engine.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "engine/command/command.hpp"
#include "push/sdk/push_init_builder.hpp"

using kribble::Ref;

namespace {
const char* TrueFalse(bool value) { return value ? "True" : "False"; }
}  // namespace

kribble::PushSdk& NotificationManagerScript::sdk() const {
  // Callers get a reference and make no check of their own, so the service must be registered
  // before OnStart or SendNotification runs.
  kribble::PushSdk* sdk = engine().Find<kribble::PushSdk>();
  assert(sdk && "NotificationManagerScript needs a PushSdk service (ProvideLocalSdks provides one)");
  return *sdk;
}

void NotificationManagerScript::OnCreate() {
  // The first script created takes the slot and a later one leaves it alone. A Ref to a destroyed
  // script tests false, so the slot can then be taken again.
  if (!Instance(engine())) Instance(engine()) = Ref<NotificationManagerScript>(this);
}

void NotificationManagerScript::OnStart() {
  kribble::PushSdk& push = sdk();
  push.SetLogLevel(kribble::PushLogLevel::Verbose, kribble::PushLogLevel::None);
  // Consent is set ahead of the init chain so that initialisation already runs under it; keep this
  // order.
  push.SetRequiresUserPrivacyConsent(requiresUserPrivacyConsent(engine()));
  std::string appId;
  // The app id lives in the promotion manager's settings, so the manager must be registered by
  // now. Without one, initialisation still goes ahead.
  if (FernHollowSdk::FernHollowSdkManager* manager = FernHollowSdk::FernHollowSdkManager::Instance(engine()).get()) {
    appId = manager->Settings.PushAppId;
  } else {
    engine().log().Warning("NotificationManagerScript: no promotion manager registered; the push app id is empty");
  }
  kribble::Log& log = engine().log();
  // These handlers capture the engine's log by reference and not the script, so they do not depend
  // on the script staying alive; the log has to outlive them.
  push.StartInit(appId)
      .HandleNotificationReceived([&log](const kribble::PushNotification& n) { HandleNotificationReceived(log, n); })
      .HandleNotificationOpened([&log](const kribble::NotificationOpenResult& r) { HandleNotificationOpened(log, r); })
      .HandleInAppMessageClicked([&log](const kribble::InAppMessageClick& c) { HandlerInAppMessageClicked(log, c); })
      .EndInit();
  push.SetInFocusDisplaying(kribble::InFocusDisplay::Notification);
  // Bound to this instance; once it is destroyed its observers fall silent.
  Ref<NotificationManagerScript> self(this);
  // Each observer keeps its own copy of the Ref and tests it on every call, because nothing here
  // removes the observers when the script goes away.
  push.AddPermissionObserver([self](const kribble::PermissionStateChanges& c) {
    if (self) self->permissionObserver(c);
  });
  push.AddSubscriptionObserver([self](const kribble::SubscriptionStateChanges& c) {
    if (self) self->subscriptionObserver(c);
  });
  push.AddEmailSubscriptionObserver([self](const kribble::EmailSubscriptionStateChanges& c) {
    if (self) self->emailSubscriptionObserver(c);
  });
}

void NotificationManagerScript::HandleNotificationReceived(kribble::Log& log,
                                                           const kribble::PushNotification& notification) {
  log.Info("GameControllerExample:HandleNotificationReceived: " + notification.body);
  log.Info("displayType: " + std::string(kribble::NotificationDisplayTypeName(notification.displayType)));
  // The extra data is optional, so it is dereferenced only inside this branch.
  if (notification.additionalData) {
    log.Info("[HandleNotificationReceived] message " + notification.body +
             ", additionalData: " + kribble::JsonText(*notification.additionalData));
  } else {
    log.Info("[HandleNotificationReceived] Additional Data == null");
  }
}

void NotificationManagerScript::HandleNotificationOpened(kribble::Log& log,
                                                         const kribble::NotificationOpenResult& result) {
  // The result wraps the notification that was opened, and only that part of it is logged.
  const kribble::PushNotification& notification = result.notification;
  log.Info("GameControllerExample:HandleNotificationOpened: " + notification.body);
  if (notification.additionalData) {
    log.Info("[HandleNotificationOpened] message " + notification.body +
             ", additionalData: " + kribble::JsonText(*notification.additionalData));
  } else {
    log.Info("[HandleNotificationOpened] Additional Data == null");
  }
}

void NotificationManagerScript::HandlerInAppMessageClicked(kribble::Log& log, const kribble::InAppMessageClick& click) {
  log.Info("In-App Message Clicked: \nClick Name: " + click.clickName + "\nClick Url: " + click.clickUrl +
           "\nFirst Click: " + TrueFalse(click.firstClick) + "\nCloses Message: " + TrueFalse(click.closesMessage));
}

void NotificationManagerScript::permissionObserver(const kribble::PermissionStateChanges& stateChanges) {
  engine().log().Info("PERMISSION stateChanges.from.status: " +
                      std::string(kribble::PermissionStatusName(stateChanges.from)));
  engine().log().Info("PERMISSION stateChanges.to.status: " +
                      std::string(kribble::PermissionStatusName(stateChanges.to)));
}

void NotificationManagerScript::subscriptionObserver(const kribble::SubscriptionStateChanges& stateChanges) {
  engine().log().Info(std::string("SUBSCRIPTION stateChanges: ") + kribble::SubscriptionStateChanges::kTypeName);
  // Only the new state is written here, while the permission and email observers log both sides of
  // the change.
  engine().log().Info("SUBSCRIPTION stateChanges.to.userId: " + stateChanges.to.userId);
  // The std::string is needed because a literal and the const char* from TrueFalse cannot be added
  // to each other.
  engine().log().Info(std::string("SUBSCRIPTION stateChanges.to.subscribed: ") + TrueFalse(stateChanges.to.subscribed));
}

void NotificationManagerScript::emailSubscriptionObserver(const kribble::EmailSubscriptionStateChanges& stateChanges) {
  // What follows the label is the user id and the address, first for the old state and then for
  // the new one.
  engine().log().Info("EMAIL stateChanges.from.status: " + stateChanges.from.emailUserId + ", " +
                      stateChanges.from.emailAddress);
  engine().log().Info("EMAIL stateChanges.to.status: " + stateChanges.to.emailUserId + ", " +
                      stateChanges.to.emailAddress);
}

void NotificationManagerScript::SendNotification() {
  kribble::PushSdk* push = &sdk();
  // The id arrives through a callback, so the message is built there. The lambda holds the service
  // pointer instead of this and so does not need the script, but the service must still exist when
  // it runs.
  push->IdsAvailable([push](const std::string& userId, const std::optional<std::string>& pushToken) {
    // Without a push token nothing is posted; absence is tested first because the second test
    // dereferences the optional.
    if (!pushToken || pushToken->empty()) return;
    Json::Value body(Json::objectValue);
    // jsoncpp creates missing members on access, and append turns a null value into an array. The
    // body becomes {"contents": {"en": "Test Message"}, "include_player_ids": [userId]}, addressed
    // to this one id.
    body["contents"]["en"] = "Test Message";
    body["include_player_ids"].append(userId);
    // Neither reply changes anything in the app.
    push->PostNotification(
        body, [](const Json::Value&) {}, [](const Json::Value&) {});
  });
}
