// SubscriptionStateChanges: the push subscription before and after a change.
#pragma once

#include "push/sdk/subscription_state.hpp"

namespace kribble {

struct SubscriptionStateChanges {
  // The record's type name, as observers write it.
  static constexpr const char* kTypeName = "SubscriptionStateChanges";
  SubscriptionState from;
  SubscriptionState to;
};

}  // namespace kribble
