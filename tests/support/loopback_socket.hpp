// LoopbackSocket: a TCP socket bound to 127.0.0.1 on an ephemeral port, for test servers and for
// ports that refuse. One that cannot be made, bound or made to listen fails the test at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace kribble::testing {

class LoopbackSocket {
 public:
  // Listens with the given backlog, or stays merely bound (connections to it are refused).
  explicit LoopbackSocket(std::optional<int> backlog = std::nullopt);
  ~LoopbackSocket();
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  int fd() const { return fd_; }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Reads a request's head (up to its blank line) from a test server's connection, waiting up to about
// 5 s or until stopping is set; what came by then, or nothing when the peer closed or failed first.
std::optional<std::string> ReadRequestHead(int connection, const std::atomic<bool>& stopping);

}  // namespace kribble::testing
