#include "engine/platform/host_pinger.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/storage/unique_fd.hpp"
#include "tests/support/loopback_socket.hpp"

namespace kribble {
namespace {

using namespace std::chrono_literals;

// Polls until the predicate holds; false after the time-out.
bool Eventually(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 10s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return predicate();
}

using testing::LoopbackSocket;

TEST(HostPinger, LoopbackAnswersWhicheverWayThePingGoes) {
  HostPinger pinger;
  auto ping = pinger.StartPing("127.0.0.1");
  ASSERT_TRUE(Eventually([&] { return ping->isDone(); })) << "no answer from 127.0.0.1 within 10 s";
  EXPECT_GE(ping->time(), 0);
}

TEST(HostPinger, TcpFallbackCountsConnectAndRefusalAsReplies) {
  LoopbackSocket open(16);
  LoopbackSocket closed;  // bound but not listening: connections are refused
  for (uint16_t port : {open.port(), closed.port()}) {
    HostPinger pinger(PingOptions{.useIcmp = false, .tcpPort = port});
    auto ping = pinger.StartPing("127.0.0.1");
    ASSERT_TRUE(Eventually([&] { return ping->isDone(); })) << "port " << port;
    EXPECT_GE(ping->time(), 0);
  }
}

TEST(HostPinger, HostThatIsNoHostNeverCompletesAndIsLogged) {
  Log log;
  auto capture = std::make_shared<CaptureLogSink>();
  log.AddSink(capture);
  HostPinger pinger({}, &log);
  for (std::string host : {"", "a b", "-127.0.0.1", "127.0.0.1\n"}) {
    auto ping = pinger.StartPing(host);
    ASSERT_NE(ping, nullptr);
    EXPECT_FALSE(ping->isDone());
    EXPECT_EQ(ping->time(), -1) << "no round trip before a reply";
    std::weak_ptr<Ping> weak = ping;
    ping.reset();
    EXPECT_TRUE(weak.expired()) << "no worker may hold a refused ping: \"" << host << "\"";
  }
  EXPECT_EQ(capture->entries.size(), 4u);
  EXPECT_TRUE(capture->Contains("Ping refused"));
}

// Fills the accept queue of a listener without room (backlog 0), so that further connection
// attempts are dropped and a ping to it waits; the connections are kept.
std::vector<UniqueFd> FillAcceptQueue(const LoopbackSocket& busy) {
  std::vector<UniqueFd> fillers;
  for (int i = 0; i < 4; ++i) {
    UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(busy.port());
    (void)::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(std::move(client));
  }
  // The first attempt takes the one place in the queue; once it is connected, the queue is full.
  pollfd connected{fillers.front().get(), POLLOUT, 0};
  EXPECT_EQ(::poll(&connected, 1, 10'000), 1) << "the first connection attempt did not complete within 10 s";
  return fillers;
}

TEST(HostPinger, AbandonedPingIsReleasedByItsWorker) {
  // The worker is still busy (or giving up) when the last outside handle goes.
  LoopbackSocket busy(0);
  std::vector<UniqueFd> fillers = FillAcceptQueue(busy);

  std::weak_ptr<Ping> weak;
  {
    auto pinger = std::make_unique<HostPinger>(PingOptions{.useIcmp = false, .tcpPort = busy.port(), .giveUpAfter = 300ms});
    weak = pinger->StartPing("127.0.0.1");
  }  // pinger and every handle gone while the worker still runs
  ASSERT_TRUE(Eventually([&] { return weak.expired(); })) << "the worker never let go of its ping";
}

TEST(HostPinger, APingerGoingStopsItsWaitingPingsAtOnceAndLeavesNoThread) {
  LoopbackSocket busy(0);
  std::vector<UniqueFd> fillers = FillAcceptQueue(busy);
  std::shared_ptr<Ping> ping;
  auto pinger = std::make_unique<HostPinger>(PingOptions{.useIcmp = false, .tcpPort = busy.port(), .giveUpAfter = 60s});
  ping = pinger->StartPing("127.0.0.1");
  std::weak_ptr<Ping> weak = ping;
  std::this_thread::sleep_for(50ms);  // the attempt is under way
  const auto going = std::chrono::steady_clock::now();
  pinger.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - going, 10s) << "the pinger waited for its ping to give up";
  EXPECT_FALSE(ping->isDone()) << "a stopped ping is no reply";
  ping.reset();
  EXPECT_TRUE(weak.expired()) << "a thread still held the ping after its pinger went";
}

}  // namespace
}  // namespace kribble
