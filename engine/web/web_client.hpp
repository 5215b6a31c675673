// WebClient: the engine's HTTP client, one libcurl multi handle driven on a worker thread.
// Provide it to the engine (engine.Provide(std::make_unique<WebClient>())); it polls itself in step 2.
#pragma once

#include <memory>

#include "engine/core/backend_poller.hpp"

namespace kribble {

class WebRequest;

class WebClient final : public BackendPoller {
 public:
  WebClient();
  ~WebClient() override;
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Hands progress and finished transfers to their requests (main thread).
  void Poll() override;
  size_t inFlight() const;

 private:
  friend class WebRequest;
  void Start(std::shared_ptr<WebRequest> request);
  void Cancel(WebRequest* request);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kribble
