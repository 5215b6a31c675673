// What the app benchmarks share: the process's memory figures, the app's engine services as
// `kribble` provides them, and loopback file servers in a child process (so that serving costs the
// measured process neither memory nor CPU).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/platform/recording_platform.hpp"
#include "engine/storage/settings_store.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "scene/app_scene.hpp"
#include "tests/support/file_server.hpp"

namespace kribble::bench {

// A "VmRSS:   1234 kB" style figure of /proc/self/status, in MiB.
inline double StatusMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
  }
  return -1;
}

// User and system CPU time of RUSAGE_SELF (every thread) or RUSAGE_CHILDREN, in seconds.
inline double CpuSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  ::getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The peak RSS (VmHWM) starts again from the current RSS.
inline void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The services `kribble` gives the engine before the scene is built, on a data directory of its own.
inline void ProvideAppServices(Engine& engine, const std::filesystem::path& data, const Content& content) {
  engine.Provide(std::make_unique<Storage>(data.string()));
  engine.Provide(std::make_unique<SettingsStore>((data / "settings.ini").string(), engine.log())).WriteOnDiskLane(engine);
  engine.Provide(std::make_unique<WebClient>());
  engine.Provide(std::make_unique<Resources>(content.controller.resources));
  RecordingPlatformOptions platform;
  platform.picturesDir = (data / "pictures").string();
  engine.Provide(MakeRecordingPlatform(std::move(platform)));
  ProvideLocalSdks(engine, content);
}

// File servers in a child process, forked before any thread of the benchmark starts. `serve` sets
// them up in the child and returns their ports; they serve until Stop.
class ChildServers {
 public:
  explicit ChildServers(const std::function<std::vector<int>(std::vector<std::unique_ptr<testing::FileServer>>&)>& serve) {
    int portPipe[2], holdPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(holdPipe) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(portPipe[0]);
      ::close(holdPipe[1]);
      std::vector<std::unique_ptr<testing::FileServer>> servers;
      const std::vector<int> ports = serve(servers);
      const int count = static_cast<int>(ports.size());
      if (::write(portPipe[1], &count, sizeof count) != sizeof count) ::_exit(1);
      for (int port : ports) {
        if (::write(portPipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
      }
      char byte;
      while (::read(holdPipe[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(holdPipe[0]);
    int count = 0;
    if (::read(portPipe[0], &count, sizeof count) != sizeof count) std::abort();
    ports_.resize(static_cast<size_t>(count));
    for (int& port : ports_) {
      if (::read(portPipe[0], &port, sizeof port) != sizeof port) std::abort();
    }
    ::close(portPipe[0]);
    hold_ = holdPipe[1];
  }
  ~ChildServers() { Stop(); }
  ChildServers(const ChildServers&) = delete;
  ChildServers& operator=(const ChildServers&) = delete;

  int port(size_t i) const { return ports_.at(i); }
  void Stop() {
    if (hold_ < 0) return;
    ::close(hold_);
    hold_ = -1;
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  std::vector<int> ports_;
};

}  // namespace kribble::bench
