/*
 * Measures how long a host takes to answer, with one thread per ping. StartPing checks the host
 * and starts RunPing, which resolves the name and probes each address in turn until one replies,
 * then fills in the shared HostPing. Each probe waits through WaitFor, which also watches the
 * pinger's stop descriptor. The destructor makes that descriptor readable and then joins the
 * threads, so no worker outlives it.
 */
#include "engine/platform/host_pinger.hpp"

#include <netdb.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/platform/platform_checks.hpp"
#include "engine/storage/unique_fd.hpp"

namespace kribble {
namespace {

using Clock = std::chrono::steady_clock;

// Unavailable means no socket could be opened, which after an ICMP try makes RunPing fall back to
// TCP; NoReply moves on to the next address.
enum class Probe { Replied, NoReply, Unavailable };

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped at 0 because poll takes a negative time-out as wait for ever.
  return left > 0 ? int(left) : 0;
}

// False at the deadline or once stop is readable.
bool WaitFor(int fd, short events, Clock::time_point deadline, int stop) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    int n = ::poll(p, stop >= 0 ? 2 : 1, MillisecondsLeft(deadline));
    // A signal cut the wait short; the next round works out the remaining time afresh, so the
    // deadline does not move.
    if (n < 0 && errno == EINTR) continue;
    // Without a stop descriptor only the first entry is polled, and p[1].revents keeps its initial
    // 0. An error on fd counts as ready too, so the caller's next socket call reports it.
    return n > 0 && p[1].revents == 0 && p[0].revents != 0;
  }
}

bool Stopped(int stop) {
  pollfd p{stop, POLLIN, 0};
  return stop >= 0 && ::poll(&p, 1, 0) == 1;
}

// An echo over an unprivileged ICMP datagram socket; the kernel fills in the id and checksum.
Probe IcmpEcho(const sockaddr* address, socklen_t length, Clock::time_point deadline, int stop) {
  bool v6 = address->sa_family == AF_INET6;
  UniqueFd fd(::socket(address->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, v6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP)));
  if (!fd) return Probe::Unavailable;
  // Connecting a datagram socket sends nothing; it fixes the peer, so send needs no address.
  if (::connect(fd.get(), address, length) != 0) return Probe::NoReply;

  constexpr uint16_t kSequence = 1;
  uint8_t packet[32] = {};
  packet[0] = uint8_t(v6 ? ICMP6_ECHO_REQUEST : ICMP_ECHO);
  // The sequence number goes in network byte order: 1 becomes the bytes 0 and 1.
  packet[6] = kSequence >> 8;
  packet[7] = kSequence & 0xff;
  std::memcpy(packet + 8, "kribble-ping", 12);
  if (::send(fd.get(), packet, sizeof packet, 0) < 0) return Probe::NoReply;

  // A packet that is not our echo reply is dropped and the wait goes on, still under the same
  // deadline.
  while (WaitFor(fd.get(), POLLIN, deadline, stop)) {
    uint8_t reply[256];
    ssize_t n = ::recv(fd.get(), reply, sizeof reply, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Covers both a receive error and a packet shorter than the 8-byte ICMP header, whose bytes 6
    // and 7 are read below.
    if (n < 8) return Probe::NoReply;
    bool echoReply = reply[0] == uint8_t(v6 ? ICMP6_ECHO_REPLY : ICMP_ECHOREPLY);
    if (echoReply && reply[6] == packet[6] && reply[7] == packet[7]) return Probe::Replied;
  }
  return Probe::NoReply;
}

// A refusal proves the host answered as well as an accepted connection does.
Probe TcpAttempt(const sockaddr* address, socklen_t length, uint16_t port, Clock::time_point deadline, int stop) {
  sockaddr_storage target{};
  // Copied because the port has to be written in, and the address belongs to the resolver's list.
  std::memcpy(&target, address, length);
  if (target.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(target).sin_port = htons(port);
  else reinterpret_cast<sockaddr_in6&>(target).sin6_port = htons(port);

  UniqueFd fd(::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return Probe::Unavailable;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&target), length) == 0) return Probe::Replied;
  if (errno == ECONNREFUSED) return Probe::Replied;
  if (errno != EINPROGRESS) return Probe::NoReply;
  // The socket turns writable when the connect ends, whether it worked or not; SO_ERROR below
  // tells which.
  if (!WaitFor(fd.get(), POLLOUT, deadline, stop)) return Probe::NoReply;
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Probe::NoReply;
  return (error == 0 || error == ECONNREFUSED) ? Probe::Replied : Probe::NoReply;
}

void RunPing(const std::shared_ptr<HostPing>& ping, const std::string& host, PingOptions options, int stop) {
  // Taken before the lookup, so one deadline covers everything: with 10 s allowed, a 4 s lookup
  // leaves 6 s for all the probes together.
  Clock::time_point deadline = Clock::now() + options.giveUpAfter;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // One socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A name that does not resolve leaves the ping not done, as does running out of addresses.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

  for (addrinfo* a = addresses.get(); a && Clock::now() < deadline && !Stopped(stop); a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    Clock::time_point sent = Clock::now();
    Probe probe = options.useIcmp ? IcmpEcho(a->ai_addr, a->ai_addrlen, deadline, stop) : Probe::Unavailable;
    if (probe == Probe::Unavailable) {
      // The clock restarts so that the failed ICMP attempt is not counted in the TCP time.
      sent = Clock::now();
      probe = TcpAttempt(a->ai_addr, a->ai_addrlen, options.tcpPort, deadline, stop);
    }
    if (probe == Probe::Replied) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
      // Whole milliseconds, rounded down: a reply after 0.8 ms reports 0.
      ping->Complete(int(ms));
      return;
    }
  }
}

}  // namespace

HostPinger::HostPinger(PingOptions options, Log* log)
    : options_(options), log_(log), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HostPinger::~HostPinger() {
  // Nobody reads the eventfd, so this single write keeps it readable for every worker at once. It
  // has to come before JoinAll, or the join would sit through each ping's full wait.
  if (stop_) {
    const uint64_t one = 1;
    (void)!::write(stop_.get(), &one, sizeof one);
  }
  threads_.JoinAll();
}

// The worker gets copies of the host and options and the bare stop descriptor, which stays open
// long enough because the destructor joins before stop_ is closed. A refused host or a thread that
// fails to start still returns a ping, one that is never done.
std::shared_ptr<Ping> HostPinger::StartPing(const std::string& host) {
  auto ping = std::make_shared<HostPing>();
  if (!IsPingableHost(host)) {
    if (log_) log_->Warning("Ping refused: \"" + host + "\" is not a host name or address");
    return ping;
  }
  // Name resolution blocks, so the whole ping lives on a thread of its own.
  Status started = threads_.Start([ping, host, options = options_, stop = stop_.get()] { RunPing(ping, host, options, stop); });
  if (!started && log_) log_->Warning(std::string("Ping to ") + host + " not started: " + started.error());
  return ping;
}

}  // namespace kribble
