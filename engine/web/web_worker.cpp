#include "engine/web/web_worker.hpp"

#include <curl/curl.h>

#include <cassert>
#include <unordered_map>

#include "engine/web/web_transfer.hpp"

namespace kribble {
namespace {

// Only an upper bound: curl wakes earlier for its own timers, and Add/Remove wake it at once.
constexpr int kIdlePollMs = 1000;

}  // namespace

WebWorker::WebWorker() {
  multi_ = curl_multi_init();
  assert(multi_ && "curl_multi_init failed: libcurl is unusable");
  thread_ = std::thread([this] { Run(); });
}

WebWorker::~WebWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  thread_.join();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void WebWorker::Add(std::shared_ptr<WebTransfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    toAdd_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void WebWorker::Remove(std::shared_ptr<WebTransfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    toRemove_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void WebWorker::Run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::unordered_map<CURL*, std::shared_ptr<WebTransfer>> active;
  std::vector<std::shared_ptr<WebTransfer>> adds;
  std::vector<std::shared_ptr<WebTransfer>> removes;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      adds.swap(toAdd_);
      removes.swap(toRemove_);
    }
    for (auto& transfer : adds) {
      if (transfer->cancelled()) continue;
      auto* easy = static_cast<CURL*>(transfer->easyHandle());
      if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
        active.emplace(easy, std::move(transfer));
      } else {
        transfer->Finish(CURLE_FAILED_INIT);
      }
    }
    adds.clear();
    for (auto& transfer : removes) {
      auto it = active.find(static_cast<CURL*>(transfer->easyHandle()));
      if (it == active.end()) continue;  // finished meanwhile, or never added
      curl_multi_remove_handle(multi, it->first);
      it->second->Discard();
      active.erase(it);
    }
    removes.clear();

    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      // The message dies with the removal below: copy what it says first.
      CURL* easy = message->easy_handle;
      const CURLcode result = message->data.result;
      auto it = active.find(easy);
      assert(it != active.end() && "curl finished a transfer the worker does not know");
      std::shared_ptr<WebTransfer> transfer = std::move(it->second);
      active.erase(it);
      curl_multi_remove_handle(multi, easy);
      transfer->Finish(result);
    }
    curl_multi_poll(multi, nullptr, 0, kIdlePollMs, nullptr);
  }
  for (auto& [easy, transfer] : active) {
    curl_multi_remove_handle(multi, easy);
    transfer->Discard();
  }
}

}  // namespace kribble
