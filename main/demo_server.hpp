// DemoServer: serves the demo content's files (the add-on files and whatever routes others add) on
// 127.0.0.1 with an ephemeral port, on its own threads, so that the demo works offline.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/result.hpp"

namespace httplib {
class Server;
}

namespace kribble {

class DemoServer {
 public:
  struct Options {
    // Files are sent at about this rate, so that a download shows its progress bar moving;
    // 0 sends at full speed.
    size_t bytesPerSecond = 1 << 20;
    // A kept connection is watched by its worker a hundred times a second until it times out; the
    // app's requests come in bursts, so in the app a second of quiet ends it.
    int keepAliveSeconds = 1;
  };

  // Files under demoDir are served at "/files/<path below demoDir>".
  explicit DemoServer(std::string demoDir);
  DemoServer(std::string demoDir, Options options);
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // The project's demo folder (assets/demo).
  static std::string DefaultDemoDir();

  // Adds routes before Start; they are matched before the file route.
  void AddRoutes(std::function<void(httplib::Server&)> add);
  // Binds 127.0.0.1 on a free port and serves until Stop; returns "http://127.0.0.1:PORT".
  Result<std::string> Start();
  void Stop();

  bool running() const { return thread_.joinable(); }
  const std::string& baseUrl() const { return baseUrl_; }
  const std::string& demoDir() const { return demoDir_; }

 private:
  void AddFileRoute();

  std::string demoDir_;
  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::vector<std::function<void(httplib::Server&)>> routes_;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  std::string baseUrl_;
};

}  // namespace kribble
