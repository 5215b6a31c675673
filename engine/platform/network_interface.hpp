// NetworkInterface: what the desktop knows of one network interface, and the reachability it gives.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/platform/platform.hpp"

namespace kribble {

struct NetworkInterface {
  std::string name;
  bool up = false;
  bool loopback = false;
  bool hasInternetAddress = false;  // an IPv4 or IPv6 address is assigned
};

// Every interface of the system, one entry per name (getifaddrs lists one per address).
std::vector<NetworkInterface> ListNetworkInterfaces();

// Local area network when an interface that is up, not loopback and addressed is not a modem;
// carrier data when only modems ("wwan*", "rmnet*", "ppp*") qualify; else not reachable.
Reachability ReachabilityOf(std::span<const NetworkInterface> interfaces);

}  // namespace kribble
