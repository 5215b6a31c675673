#include "engine/web/web_client.hpp"

#include <curl/curl.h>

#include <cassert>
#include <mutex>
#include <vector>

#include "engine/web/web_client_impl.hpp"
#include "engine/web/web_request.hpp"
#include "engine/web/web_transfer.hpp"

namespace kribble {

WebClient::WebClient() {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] {
    [[maybe_unused]] const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    assert(code == CURLE_OK && "curl_global_init failed");
  });
  impl_ = std::make_shared<Impl>();
  // A frame's poll walks this list; reserving keeps sending a request from allocating in most frames.
  impl_->live.reserve(64);
}

WebClient::~WebClient() {
  std::vector<Impl::Live> live = std::move(impl_->live);
  for (auto& l : live) {
    l.transfer->Cancel();
    if (auto request = l.request.lock()) request->Fail("aborted");
  }
  // Joins the worker; requests that outlive the client see it gone through their weak reference.
  impl_.reset();
}

void WebClient::Poll() {
  for (auto& l : impl_->live) {
    auto request = l.request.lock();
    if (!request) continue;  // its destructor cancelled it and will take it off the list
    if (l.transfer->completed()) {
      request->Complete(*l.transfer);
      l.handedOver = true;
    } else {
      request->ShowProgress(l.transfer->receivedBytes(), l.transfer->expectedLength());
    }
  }
  std::erase_if(impl_->live, [](const Impl::Live& l) { return l.handedOver; });
}

size_t WebClient::inFlight() const { return impl_->live.size(); }

}  // namespace kribble
