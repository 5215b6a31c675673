// WebClient: the engine's HTTP client, one libcurl multi handle driven on a worker thread.
// Provide it to the engine (engine.Provide(std::make_unique<WebClient>())); it polls itself in step 2.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/backend_poller.hpp"

namespace kribble {

class WebRequest;

class WebClient final : public BackendPoller {
 public:
  WebClient();
  // Transfers still in flight are dropped; their requests read as done with the error "aborted".
  ~WebClient() override;
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Hands progress and finished transfers to their requests (main thread).
  void Poll() override;
  // Requests sent and not yet handed their result.
  size_t inFlight() const;

 private:
  friend class WebRequest;
  struct Impl;
  // Shared so that a request can tell, through a weak reference, whether its client still exists.
  std::shared_ptr<Impl> impl_;
};

}  // namespace kribble
