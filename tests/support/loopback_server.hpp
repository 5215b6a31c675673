// LoopbackServer: a cpp-httplib server on 127.0.0.1 with an ephemeral port, run on its own thread.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace kribble::testing {

class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }
  // Binds 127.0.0.1 on a free port and serves until Stop; returns the port. A server that cannot bind
  // or does not start within ten seconds fails the test at once.
  int Start();
  void Stop();
  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound, then closed); no port fails the test at once.
int ClosedLoopbackPort();

}  // namespace kribble::testing
