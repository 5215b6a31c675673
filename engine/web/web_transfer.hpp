// WebTransfer: one request's libcurl transfer, shared by the main thread and the client's worker.
//
// The worker fills it; the main thread reads the counters at any time and the rest only once
// completed() is true. curl's header stays in the .cpp: the easy handle is kept as an opaque pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

class WebTransfer {
 public:
  struct Upload {
    std::string body;
    std::string contentType;  // empty: application/x-www-form-urlencoded
  };
  // A GET of url, or a POST when an upload is given.
  static Result<std::shared_ptr<WebTransfer>> Create(const std::string& url, std::optional<Upload> upload);
  ~WebTransfer();
  WebTransfer(const WebTransfer&) = delete;
  WebTransfer& operator=(const WebTransfer&) = delete;

  // ---- Any thread
  uint64_t receivedBytes() const { return received_.load(std::memory_order_relaxed); }
  // The reply's Content-Length once its body starts; -1 while unknown.
  int64_t expectedLength() const { return expected_.load(std::memory_order_relaxed); }
  bool completed() const { return completed_.load(std::memory_order_acquire); }
  // Makes the worker drop the transfer at its next write; the client also removes it.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // ---- Worker thread
  void* easyHandle() const { return easy_; }
  // Records the outcome (curl's result code), releases the easy handle and marks the transfer completed.
  void Finish(int curlCode);
  // Releases the easy handle of a transfer that was removed unfinished.
  void Discard();

  // ---- Main thread, once completed
  long responseCode = 0;
  std::string statusLine;
  std::string contentType;
  std::optional<std::string> error;
  std::vector<uint8_t> body;

 private:
  WebTransfer() = default;
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnRequestStart(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
  void ReleaseHandle();

  void* easy_ = nullptr;
  void* headers_ = nullptr;  // a curl_slist
  std::optional<Upload> upload_;
  char errorBuffer_[256] = {};
  bool bodyStarted_ = false;
  bool outOfMemory_ = false;
  std::string refusal_;  // why a redirect target was refused
  std::atomic<uint64_t> received_{0};
  std::atomic<int64_t> expected_{-1};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> completed_{false};
};

}  // namespace kribble
