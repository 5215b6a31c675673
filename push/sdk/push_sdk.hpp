// PushSdk: the push-notification SDK as the notification manager uses it: initialisation with
// handlers, observers, device ids and posting. Handlers, observers and callbacks run on the main
// thread in the frame's poll step, which is why the SDK is a poller.
#pragma once

#include <json/value.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/core/backend_poller.hpp"
#include "push/sdk/email_subscription_state_changes.hpp"
#include "push/sdk/in_app_message_click.hpp"
#include "push/sdk/in_focus_display.hpp"
#include "push/sdk/notification_open_result.hpp"
#include "push/sdk/permission_state_changes.hpp"
#include "push/sdk/push_log_level.hpp"
#include "push/sdk/push_notification.hpp"
#include "push/sdk/subscription_state_changes.hpp"

namespace kribble {

class PushInitBuilder;

class PushSdk : public BackendPoller {
 public:
  using ReceivedHandler = std::function<void(const PushNotification&)>;
  using OpenedHandler = std::function<void(const NotificationOpenResult&)>;
  using InAppClickHandler = std::function<void(const InAppMessageClick&)>;
  using PermissionObserver = std::function<void(const PermissionStateChanges&)>;
  using SubscriptionObserver = std::function<void(const SubscriptionStateChanges&)>;
  using EmailSubscriptionObserver = std::function<void(const EmailSubscriptionStateChanges&)>;
  // The push token is absent while the device is not registered.
  using IdsCallback = std::function<void(const std::string& userId, const std::optional<std::string>& pushToken)>;
  using ReplyCallback = std::function<void(const Json::Value& reply)>;

  // What EndInit hands over.
  struct InitSettings {
    std::string appId;
    std::string senderProjectNumber;  // empty: none
    ReceivedHandler received;
    OpenedHandler opened;
    InAppClickHandler inAppClicked;
  };

  ~PushSdk() override = default;

  virtual void SetLogLevel(PushLogLevel console, PushLogLevel alert) = 0;
  virtual void SetRequiresUserPrivacyConsent(bool required) = 0;
  // Begins initialisation; the builder registers the handlers and ends it.
  PushInitBuilder StartInit(std::string appId, std::string senderProjectNumber = {});
  virtual void EndInit(InitSettings settings) = 0;
  virtual void SetInFocusDisplaying(InFocusDisplay display) = 0;
  virtual void AddPermissionObserver(PermissionObserver observer) = 0;
  virtual void AddSubscriptionObserver(SubscriptionObserver observer) = 0;
  virtual void AddEmailSubscriptionObserver(EmailSubscriptionObserver observer) = 0;
  virtual void IdsAvailable(IdsCallback callback) = 0;
  // Sends body (a JSON object) to the push service; one of the callbacks gets the reply.
  virtual void PostNotification(const Json::Value& body, ReplyCallback onSuccess, ReplyCallback onFailure) = 0;
};

}  // namespace kribble
