#include <cassert>

#include "engine/platform/platform.hpp"

namespace kribble {

std::string_view ShareOutcomeName(ShareOutcome outcome) {
  switch (outcome) {
    case ShareOutcome::Undetermined: return "Undetermined";
    case ShareOutcome::Shared: return "Shared";
    case ShareOutcome::NotShared: return "NotShared";
  }
  assert(false && "unknown ShareOutcome");
  return "Undetermined";
}

std::string_view ReachabilityName(Reachability value) {
  switch (value) {
    case Reachability::NotReachable: return "NotReachable";
    case Reachability::ViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case Reachability::ViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
  }
  // Values outside the enumeration can arrive through casts; the connectivity check logs them.
  return "Unknown";
}

}  // namespace kribble
