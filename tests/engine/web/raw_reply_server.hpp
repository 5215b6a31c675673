// RawReplyServer: a TCP server on 127.0.0.1 that answers every connection with fixed bytes and hangs up,
// for replies no well-behaved HTTP server would send (cut off, broken chunking, odd status lines).
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/loopback_socket.hpp"

namespace kribble::testing {

class RawReplyServer {
 public:
  // Binds an ephemeral port on 127.0.0.1 and serves until destroyed.
  explicit RawReplyServer(std::string reply);
  ~RawReplyServer();
  RawReplyServer(const RawReplyServer&) = delete;
  RawReplyServer& operator=(const RawReplyServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
  }

 private:
  void Serve();
  void Answer(int connection);

  std::string reply_;
  LoopbackSocket listener_{8};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kribble::testing
