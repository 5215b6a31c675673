// PermissionStatus: whether the user lets the app show notifications.
#pragma once

#include <optional>
#include <string_view>

namespace kribble {

enum class PermissionStatus { NotDetermined, Denied, Authorized, Provisional, Ephemeral };

// "NotDetermined", "Denied", "Authorized", "Provisional", "Ephemeral".
std::string_view PermissionStatusName(PermissionStatus status);
std::optional<PermissionStatus> ParsePermissionStatus(std::string_view name);

}  // namespace kribble
