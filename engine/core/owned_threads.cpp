/*
 * Runs each body on its own thread, which raises a shared flag as its last step, so that a later
 * start can join ended threads without waiting for running ones.
 */
#include "engine/core/owned_threads.hpp"

#include <system_error>

namespace kribble {

Status OwnedThreads::Start(std::function<void()> body) {
  JoinEnded();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([body = std::move(body), ended] {
      body();
      ended->store(true, std::memory_order_release);
    });
    threads_.push_back(Running{std::move(thread), std::move(ended)});
  } catch (const std::system_error& error) {
    return Error{error.what()};
  }
  return {};
}

void OwnedThreads::JoinEnded() {
  std::erase_if(threads_, [](Running& r) {
    // Acquire pairs with the release store in Start.
    if (!r.ended->load(std::memory_order_acquire)) return false;
    r.thread.join();
    return true;
  });
}

void OwnedThreads::JoinAll() {
  for (Running& r : threads_) r.thread.join();
  threads_.clear();
}

}  // namespace kribble
