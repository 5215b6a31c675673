/*
 * Binds before the thread starts, so the port is known at once, then polls until the server
 * reports that it is running, so a caller can send requests as soon as Start returns.
 */
#include "tests/support/loopback_server.hpp"

#include <chrono>
#include <stdexcept>

#include "tests/support/loopback_socket.hpp"

namespace kribble::testing {

int LoopbackServer::Start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the loopback server cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      throw std::runtime_error("the loopback server did not start within 10 s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return port_;
}

void LoopbackServer::Stop() {
  // Not joinable before Start or after an earlier Stop, so a repeated call does nothing.
  if (thread_.joinable()) {
    server_.stop();
    thread_.join();
  }
}

int ClosedLoopbackPort() { return LoopbackSocket().port(); }

}  // namespace kribble::testing
