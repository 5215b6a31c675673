#include "tests/engine/web/raw_reply_server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>


namespace kribble::testing {
namespace {

// Every wait is short so that the destructor is never held up by a silent peer.
constexpr int kWaitMs = 50;

}  // namespace

RawReplyServer::RawReplyServer(std::string reply) : reply_(std::move(reply)) {
  thread_ = std::thread([this] { Serve(); });
}

RawReplyServer::~RawReplyServer() {
  stopping_ = true;
  thread_.join();
}

void RawReplyServer::Serve() {
  while (!stopping_) {
    pollfd p{listener_.fd(), POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) continue;
    const int connection = ::accept(listener_.fd(), nullptr, nullptr);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void RawReplyServer::Answer(int connection) {
  // Read the request head, then send the canned reply whatever it asked.
  if (!ReadRequestHead(connection, stopping_)) return;
  size_t sent = 0;
  while (sent < reply_.size()) {
    const ssize_t n = ::send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(connection, SHUT_WR);
}

}  // namespace kribble::testing
