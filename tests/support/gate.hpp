// Gate: lets a server handler hold a reply back until the test opens it (or a time-out passes).
#pragma once

#include <gtest/gtest.h>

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
  // True once opened; after the time-out the test fails and this is false, so that a forgotten gate
  // cannot hang a server thread.
  bool Wait(std::chrono::seconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, timeout, [this] { return open_; })) return true;
    ADD_FAILURE() << "a held reply waited " << timeout.count() << " s for a gate that was never opened";
    return false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

}  // namespace kribble::testing
