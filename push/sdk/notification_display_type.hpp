// NotificationDisplayType: how the push SDK presented a notification that arrived.
#pragma once

#include <optional>
#include <string_view>

namespace kribble {

enum class NotificationDisplayType { Notification, InAppAlert, None };

// "Notification", "InAppAlert", "None".
std::string_view NotificationDisplayTypeName(NotificationDisplayType type);
std::optional<NotificationDisplayType> ParseNotificationDisplayType(std::string_view name);

}  // namespace kribble
