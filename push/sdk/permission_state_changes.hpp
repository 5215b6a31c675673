// PermissionStateChanges: the notification permission before and after a change.
#pragma once

#include "push/sdk/permission_status.hpp"

namespace kribble {

struct PermissionStateChanges {
  PermissionStatus from = PermissionStatus::NotDetermined;
  PermissionStatus to = PermissionStatus::NotDetermined;
};

}  // namespace kribble
