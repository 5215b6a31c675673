// PushNotification: a notification the push SDK received: its body, how it was shown, its data.
#pragma once

#include <json/value.h>

#include <optional>
#include <string>

#include "push/sdk/notification_display_type.hpp"

namespace kribble {

struct PushNotification {
  std::string body;
  NotificationDisplayType displayType = NotificationDisplayType::Notification;
  // The payload's key/value data; absent when the notification carries none.
  std::optional<Json::Value> additionalData;
};

}  // namespace kribble
