/*
 * Binds port 0 so that the kernel picks a free port, reads the number back with getsockname, and
 * gathers request heads in a loop that can be stopped.
 */
#include "tests/support/loopback_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kribble::testing {

namespace {
// The reason is copied before close, which may change errno. The descriptor is closed here because
// a constructor that throws runs no destructor.
[[noreturn]] void Fail(int fd, const char* what) {
  const std::string reason = std::strerror(errno);
  if (fd >= 0) ::close(fd);
  throw std::runtime_error(std::string("loopback socket: ") + what + ": " + reason);
}
}  // namespace

LoopbackSocket::LoopbackSocket(std::optional<int> backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail(fd, "no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail(fd, "cannot bind 127.0.0.1");
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) Fail(fd, "no port");
  if (backlog && ::listen(fd, *backlog) != 0) Fail(fd, "cannot listen");
  fd_ = fd;
  port_ = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket() { ::close(fd_); }

std::optional<std::string> ReadRequestHead(int connection, const std::atomic<bool>& stopping) {
  constexpr int kWaitMs = 50;
  constexpr int kMaxWaits = 100;
  std::string head;
  // Only silent polls count: 100 of 50 ms make the 5 s.
  for (int waits = 0; head.find("\r\n\r\n") == std::string::npos && waits < kMaxWaits && !stopping;) {
    pollfd p{connection, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) {
      ++waits;
      continue;
    }
    char buffer[4096];
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    // The blank line may be split between two reads, so the search covers everything gathered;
    // bytes received after it stay in the result.
    head.append(buffer, static_cast<size_t>(n));
  }
  return head;
}

}  // namespace kribble::testing
