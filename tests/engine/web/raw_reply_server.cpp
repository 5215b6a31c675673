#include "tests/engine/web/raw_reply_server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>


#include "tests/support/loopback_listener.hpp"

namespace kribble::testing {
namespace {

// Every wait is short so that the destructor is never held up by a silent peer.
constexpr int kWaitMs = 50;
constexpr int kMaxRequestWaits = 100;

}  // namespace

RawReplyServer::RawReplyServer(std::string reply) : reply_(std::move(reply)) {
  listener_ = ListenOnLoopback(&port_, 8);
  thread_ = std::thread([this] { Serve(); });
}

RawReplyServer::~RawReplyServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void RawReplyServer::Serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) continue;
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void RawReplyServer::Answer(int connection) {
  // Read the request head, then send the canned reply whatever it asked.
  std::string request;
  for (int waits = 0; request.find("\r\n\r\n") == std::string::npos && waits < kMaxRequestWaits && !stopping_;) {
    pollfd p{connection, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) {
      ++waits;
      continue;
    }
    char buffer[4096];
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  size_t sent = 0;
  while (sent < reply_.size()) {
    const ssize_t n = ::send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(connection, SHUT_WR);
}

}  // namespace kribble::testing
