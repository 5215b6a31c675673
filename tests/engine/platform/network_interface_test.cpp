/*
 * Checks how a list of network interfaces is reduced to one reachability value, first with made-up
 * lists and then with the list read from the running system. An interface counts only when it is
 * up, has an internet address and is not the loopback.
 */
#include "engine/platform/network_interface.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kribble {
namespace {

TEST(NetworkInterface, ReachabilityFromInterfaces) {
  // The flags are up, loopback and hasInternetAddress, in that order.
  const NetworkInterface lo{"lo", true, true, true};
  const NetworkInterface eth{"eth0", true, false, true};
  const NetworkInterface ethDown{"eth0", false, false, true};
  const NetworkInterface ethNoAddress{"eth1", true, false, false};
  const NetworkInterface wwan{"wwan0", true, false, true};
  const NetworkInterface rmnet{"rmnet_data0", true, false, true};
  const NetworkInterface ppp{"ppp0", true, false, true};
  const NetworkInterface pppDown{"ppp0", false, false, true};
  // Modem and ppp names mean the carrier network, but a usable local interface wins in either list
  // order. With ppp0 listed twice, one usable entry is enough.
  struct Case {
    std::vector<NetworkInterface> interfaces;
    Reachability expected;
  } cases[] = {
      {{}, Reachability::NotReachable},
      {{lo}, Reachability::NotReachable},
      {{lo, ethDown, ethNoAddress}, Reachability::NotReachable},
      {{lo, eth}, Reachability::ViaLocalAreaNetwork},
      {{wwan}, Reachability::ViaCarrierDataNetwork},
      {{lo, rmnet}, Reachability::ViaCarrierDataNetwork},
      {{ppp, pppDown}, Reachability::ViaCarrierDataNetwork},
      {{pppDown, lo}, Reachability::NotReachable},
      {{wwan, eth}, Reachability::ViaLocalAreaNetwork},  // a local network wins over the modem
      {{eth, wwan}, Reachability::ViaLocalAreaNetwork},
  };
  for (const auto& c : cases) {
    std::string names;
    // Labels a failing case with each name and its up state, such as "lo+ eth0- ".
    for (const auto& i : c.interfaces) names += i.name + (i.up ? "+" : "-") + " ";
    EXPECT_EQ(ReachabilityOf(c.interfaces), c.expected) << names;
  }
}

TEST(NetworkInterface, ListsTheLoopbackOnce) {
  auto interfaces = ListNetworkInterfaces();
  auto loopbacks = std::count_if(interfaces.begin(), interfaces.end(), [](const NetworkInterface& i) { return i.name == "lo"; });
  // Fatal on purpose: the lookup below is dereferenced without a check and needs this entry to
  // exist.
  ASSERT_EQ(loopbacks, 1) << "one entry per interface, however many addresses it has";
  auto lo = std::find_if(interfaces.begin(), interfaces.end(), [](const NetworkInterface& i) { return i.name == "lo"; });
  EXPECT_TRUE(lo->up);
  EXPECT_TRUE(lo->loopback);
  EXPECT_TRUE(lo->hasInternetAddress);
}

}  // namespace
}  // namespace kribble
