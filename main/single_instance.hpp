// SingleInstance: one Kribble window per data directory. The first start holds a lock on a file in
// the data directory (the kernel lets go of it with the process, so a crash never leaves it behind)
// and listens on an abstract socket named after the directory; a second start finds the lock taken,
// asks the first through the socket to bring its window to the front, and ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/backend_poller.hpp"
#include "engine/core/result.hpp"
#include "engine/storage/unique_fd.hpp"

namespace kribble {

class SingleInstance final : public BackendPoller {
 public:
  // The lock for the data directory (which must exist): this process's when it got it, null when
  // another process holds it; an error when the lock or the socket cannot be had at all.
  static Result<std::unique_ptr<SingleInstance>> Claim(const std::string& dataDir);
  // Asks the process that holds the directory's lock to raise its window; true when it answered
  // within the time.
  static bool AskToRaise(const std::string& dataDir, std::chrono::milliseconds within);

  // Called in the poll step for every request of a second start.
  void SetOnRaise(std::function<void()> onRaise) { onRaise_ = std::move(onRaise); }
  void Poll() override;

 private:
  SingleInstance(UniqueFd lock, UniqueFd listener) : lock_(std::move(lock)), listener_(std::move(listener)) {}
  UniqueFd lock_;
  UniqueFd listener_;
  std::function<void()> onRaise_;
  static constexpr std::chrono::milliseconds kLookEvery{100};
  std::chrono::steady_clock::time_point nextLook_;
};

}  // namespace kribble
