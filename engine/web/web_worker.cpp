#include "engine/web/web_worker.hpp"

#include <curl/curl.h>

#include <cassert>

#include "engine/core/thread_name.hpp"
#include "engine/web/web_transfer.hpp"

namespace kribble {
namespace {

// Only an upper bound: curl wakes earlier for its own timers, and Add/Remove wake it at once.
constexpr int kIdlePollMs = 1000;
constexpr int kNothingToDoMs = 3600 * 1000;

}  // namespace

WebWorker::WebWorker() {
  multi_ = curl_multi_init();
  assert(multi_ && "curl_multi_init failed: libcurl is unusable");
  thread_ = std::thread([this] {
    NameThisThread("web worker");
    Run();
  });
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
  std::vector<std::shared_ptr<WebTransfer>> adds;
  std::vector<std::shared_ptr<WebTransfer>> removes;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      adds.swap(toAdd_);
      removes.swap(toRemove_);
    }
    // Removals first: a transfer that replaces a cancelled one for the same file must find the file
    // let go of.
    RemoveCancelled(removes);
    AddNew(adds);
    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(multi_), &running);
    for (auto& [easy, transfer] : active_) transfer->FlushBody();
    CompleteFinished();
    // With nothing under way the worker sleeps until a transfer comes or it is stopped (both wake it).
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, active_.empty() ? kNothingToDoMs : kIdlePollMs, nullptr);
  }
  DropAll();
}

void WebWorker::RemoveCancelled(std::vector<std::shared_ptr<WebTransfer>>& removes) {
  for (auto& transfer : removes) {
    auto it = active_.find(transfer->easyHandle());
    if (it == active_.end()) continue;  // finished meanwhile, or never added
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(it->first));
    it->second->Discard();
    active_.erase(it);
  }
  removes.clear();
}

void WebWorker::AddNew(std::vector<std::shared_ptr<WebTransfer>>& adds) {
  for (auto& transfer : adds) {
    if (transfer->cancelled()) continue;
    if (!transfer->Prepare()) continue;  // over already, with its error
    auto* easy = static_cast<CURL*>(transfer->easyHandle());
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) == CURLM_OK) {
      active_.emplace(easy, std::move(transfer));
    } else {
      transfer->Finish(CURLE_FAILED_INIT);
    }
  }
  adds.clear();
}

void WebWorker::CompleteFinished() {
  auto* multi = static_cast<CURLM*>(multi_);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message dies with the removal below: copy what it says first.
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    auto it = active_.find(easy);
    assert(it != active_.end() && "curl finished a transfer the worker does not know");
    std::shared_ptr<WebTransfer> transfer = std::move(it->second);
    active_.erase(it);
    curl_multi_remove_handle(multi, easy);
    transfer->Finish(result);
  }
}

void WebWorker::DropAll() {
  for (auto& [easy, transfer] : active_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy));
    transfer->Discard();
  }
  active_.clear();
}

}  // namespace kribble
