// OwnedThreads: threads that run on their own while their owner holds them, joined by that owner.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

// Each thread runs its body to the end; the owner never detaches one. A thread that has ended is
// joined when the next one starts (so the list stays short), every other one when the owner goes,
// which is why an owner tells its threads to stop before that. Start and the destructor are called
// from one thread (the owner's).
class OwnedThreads {
 public:
  OwnedThreads() = default;
  ~OwnedThreads() { JoinAll(); }
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;

  // The reason when the system gives no thread.
  Status Start(std::function<void()> body);
  // Waits for every thread to end.
  void JoinAll();
  // Threads not joined yet, ended ones included.
  size_t count() const { return threads_.size(); }

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  void JoinEnded();
  std::vector<Running> threads_;
};

}  // namespace kribble
