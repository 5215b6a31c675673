// EmailSubscriptionStateChanges: the e-mail subscription before and after a change.
#pragma once

#include "push/sdk/email_subscription_state.hpp"

namespace kribble {

struct EmailSubscriptionStateChanges {
  EmailSubscriptionState from;
  EmailSubscriptionState to;
};

}  // namespace kribble
