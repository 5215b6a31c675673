// EmailSubscriptionState: the e-mail subscription: its e-mail user id and address.
#pragma once

#include <string>

namespace kribble {

struct EmailSubscriptionState {
  std::string emailUserId;
  std::string emailAddress;
};

}  // namespace kribble
