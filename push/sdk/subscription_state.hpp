// SubscriptionState: the device's push subscription: its push user id, token and subscribed flag.
#pragma once

#include <optional>
#include <string>

namespace kribble {

struct SubscriptionState {
  std::string userId;
  std::optional<std::string> pushToken;
  bool subscribed = false;
};

}  // namespace kribble
