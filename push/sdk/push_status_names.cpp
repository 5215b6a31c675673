/*
 * Maps the display type and permission enums to their names and back. Each enum has one table that
 * serves both directions through the shared NameOf and Parse lookups, so the two cannot disagree.
 */
#include <array>
#include <utility>

#include "push/sdk/notification_display_type.hpp"
#include "push/sdk/permission_status.hpp"

namespace kribble {

namespace {
// A new enumerator needs a row and a larger array size. A size above the row count leaves a row
// with an empty name, which Parse would match for empty text.
constexpr std::array<std::pair<NotificationDisplayType, std::string_view>, 3> kDisplayTypes{{
    {NotificationDisplayType::Notification, "Notification"},
    {NotificationDisplayType::InAppAlert, "InAppAlert"},
    {NotificationDisplayType::None, "None"},
}};
constexpr std::array<std::pair<PermissionStatus, std::string_view>, 5> kPermissions{{
    {PermissionStatus::NotDetermined, "NotDetermined"},
    {PermissionStatus::Denied, "Denied"},
    {PermissionStatus::Authorized, "Authorized"},
    {PermissionStatus::Provisional, "Provisional"},
    {PermissionStatus::Ephemeral, "Ephemeral"},
}};

template <class Table, class E>
std::string_view NameOf(const Table& table, E value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  // A value without a row gives an empty view, not an error.
  return {};
}

// E comes first because it appears only in the return type and must be named by the caller, while
// Table is deduced.
template <class E, class Table>
std::optional<E> Parse(const Table& table, std::string_view name) {
  for (const auto& [v, n] : table) {
    // The match is exact and case-sensitive: "Denied" is found, "denied" gives nullopt.
    if (n == name) return v;
  }
  return std::nullopt;
}
}  // namespace

std::string_view NotificationDisplayTypeName(NotificationDisplayType type) { return NameOf(kDisplayTypes, type); }
std::optional<NotificationDisplayType> ParseNotificationDisplayType(std::string_view name) {
  return Parse<NotificationDisplayType>(kDisplayTypes, name);
}
std::string_view PermissionStatusName(PermissionStatus status) { return NameOf(kPermissions, status); }
std::optional<PermissionStatus> ParsePermissionStatus(std::string_view name) {
  return Parse<PermissionStatus>(kPermissions, name);
}

}  // namespace kribble
