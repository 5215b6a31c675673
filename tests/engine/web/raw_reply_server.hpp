// RawReplyServer: a TCP server on 127.0.0.1 that answers every connection with fixed bytes and hangs up,
// for replies no well-behaved HTTP server would send (cut off, broken chunking, odd status lines).
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace kribble::testing {

class RawReplyServer {
 public:
  // Binds an ephemeral port on 127.0.0.1 and serves until destroyed.
  explicit RawReplyServer(std::string reply);
  ~RawReplyServer();
  RawReplyServer(const RawReplyServer&) = delete;
  RawReplyServer& operator=(const RawReplyServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Serve();
  void Answer(int connection);

  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kribble::testing
