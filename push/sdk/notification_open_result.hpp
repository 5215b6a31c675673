// NotificationOpenResult: a notification the user opened, and the action button pressed, if any.
#pragma once

#include <string>

#include "push/sdk/push_notification.hpp"

namespace kribble {

struct NotificationOpenResult {
  PushNotification notification;
  std::string actionId;  // empty when the notification itself was tapped
};

}  // namespace kribble
