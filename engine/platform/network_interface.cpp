/*
 * Lists the system's network interfaces and judges from such a list how the machine is connected.
 * ListNetworkInterfaces merges the system's per-address entries by name; ReachabilityOf works only
 * on the list it is given, so it can be fed made-up interfaces.
 */
#include "engine/platform/network_interface.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

namespace kribble {
namespace {

bool IsCarrierInterface(const std::string& name) {
  return name.starts_with("wwan") || name.starts_with("rmnet") || name.starts_with("ppp");
}

}  // namespace

std::vector<NetworkInterface> ListNetworkInterfaces() {
  std::vector<NetworkInterface> interfaces;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return interfaces;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name) continue;
    auto found = std::find_if(interfaces.begin(), interfaces.end(),
                              [&](const NetworkInterface& i) { return i.name == entry->ifa_name; });
    if (found == interfaces.end()) {
      interfaces.push_back({entry->ifa_name});
      found = interfaces.end() - 1;
    }
    // Flags only ever turn on: eth0 listed once for IPv4 and once for IPv6 ends as one entry
    // holding what either showed.
    found->up = found->up || (entry->ifa_flags & IFF_UP);
    found->loopback = found->loopback || (entry->ifa_flags & IFF_LOOPBACK);
    // The address may be null, and link-layer entries have a family of their own; neither counts
    // as an internet address.
    int family = entry->ifa_addr ? entry->ifa_addr->sa_family : AF_UNSPEC;
    found->hasInternetAddress = found->hasInternetAddress || family == AF_INET || family == AF_INET6;
  }
  ::freeifaddrs(list);
  return interfaces;
}

Reachability ReachabilityOf(std::span<const NetworkInterface> interfaces) {
  bool carrier = false;
  for (const NetworkInterface& i : interfaces) {
    if (!i.up || i.loopback || !i.hasInternetAddress) continue;
    // Any other qualifying interface settles it at once, so order does not matter: rmnet0 before
    // wlan0 still gives the local network.
    if (!IsCarrierInterface(i.name)) return Reachability::ViaLocalAreaNetwork;
    carrier = true;
  }
  return carrier ? Reachability::ViaCarrierDataNetwork : Reachability::NotReachable;
}

}  // namespace kribble
