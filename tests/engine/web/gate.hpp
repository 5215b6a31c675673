// Gate: lets a server handler hold a reply back until the test opens it (or a time-out passes).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kribble::testing {

class Gate {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // True once opened; false after the time-out, so a forgotten gate cannot hang a server thread.
  bool Wait(std::chrono::seconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace kribble::testing
