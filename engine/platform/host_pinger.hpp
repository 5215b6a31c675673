// HostPinger: pings on threads it owns, by ICMP echo where the system allows unprivileged ICMP
// sockets, else by a TCP connection attempt whose connect or refusal counts as a reply.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/owned_threads.hpp"
#include "engine/platform/platform.hpp"
#include "engine/storage/unique_fd.hpp"

namespace kribble {

class Log;

struct PingOptions {
  bool useIcmp = true;  // false: go straight to the TCP attempt
  uint16_t tcpPort = 80;
  // Past this the worker gives up and the ping stays not done.
  std::chrono::milliseconds giveUpAfter{10000};
};

// A ping that a worker fills in; the worker holds it too, so dropping every other handle is safe.
class HostPing final : public Ping {
 public:
  bool isDone() const override { return done_.load(std::memory_order_acquire); }
  int time() const override { return isDone() ? timeMs_.load(std::memory_order_relaxed) : -1; }
  void Complete(int timeMs) {
    timeMs_.store(timeMs, std::memory_order_relaxed);
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> timeMs_{-1};
};

class HostPinger final : public Pinger {
 public:
  // log may be null; it is used on the calling thread only.
  explicit HostPinger(PingOptions options = {}, Log* log = nullptr);
  // Stops every ping still under way (it stays not done) and waits for its thread: a wait for a
  // reply ends at once, a name lookup already started is waited out (the resolver's own time-out
  // bounds it).
  ~HostPinger() override;
  std::shared_ptr<Ping> StartPing(const std::string& host) override;

 private:
  PingOptions options_;
  Log* log_;
  // Readable once the pinger goes; every wait of a ping watches it.
  UniqueFd stop_;
  OwnedThreads threads_;
};

}  // namespace kribble
