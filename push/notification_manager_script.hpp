// NotificationManagerScript: the notification manager: initialises the push SDK with the app's push
// id, logs what its handlers and observers are told, and sends a test notification to this device.
#pragma once

#include "engine/core/class_wide.hpp"
#include "engine/core/component.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "push/sdk/push_sdk.hpp"

class NotificationManagerScript final : public kribble::ComponentOf<NotificationManagerScript> {
 public:
  static constexpr const char* kTypeName = "NotificationManagerScript";

  static inline const kribble::ClassWide<kribble::Ref<NotificationManagerScript>> Instance;
  static inline const kribble::ClassWide<bool> requiresUserPrivacyConsent{false};

  void SendNotification();

  // Handlers of the SDK: class-wide, they only write to the log they are given.
  static void HandleNotificationReceived(kribble::Log& log, const kribble::PushNotification& notification);
  static void HandleNotificationOpened(kribble::Log& log, const kribble::NotificationOpenResult& result);
  static void HandlerInAppMessageClicked(kribble::Log& log, const kribble::InAppMessageClick& click);

  // Observers of the SDK.
  void permissionObserver(const kribble::PermissionStateChanges& stateChanges);
  void subscriptionObserver(const kribble::SubscriptionStateChanges& stateChanges);
  void emailSubscriptionObserver(const kribble::EmailSubscriptionStateChanges& stateChanges);

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  kribble::PushSdk& sdk() const;
};
