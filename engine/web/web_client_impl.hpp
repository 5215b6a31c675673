// WebClient::Impl: the client's worker and its main-thread list of requests in flight.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/web/web_client.hpp"
#include "engine/web/web_transfer.hpp"
#include "engine/web/web_worker.hpp"

namespace kribble {

struct WebClient::Impl {
  struct Live {
    // Weak, so that the list does not keep a request alive whose callers have all let go of it.
    std::weak_ptr<WebRequest> request;
    std::shared_ptr<WebTransfer> transfer;
    bool handedOver = false;
  };

  void Start(const std::shared_ptr<WebRequest>& request, std::shared_ptr<WebTransfer> transfer) {
    // The transfer is copied here and moved only in the next line; the list and the worker each
    // hold a reference.
    live.push_back(Live{request, transfer});
    worker.Add(std::move(transfer));
  }

  void Cancel(const std::shared_ptr<WebTransfer>& transfer) {
    transfer->Cancel();
    // Matched by transfer, because a request calling from its destructor can no longer be locked
    // through the weak reference.
    std::erase_if(live, [&](const Live& l) { return l.transfer == transfer; });
    worker.Remove(transfer);
  }

  WebWorker worker;
  std::vector<Live> live;
};

}  // namespace kribble
