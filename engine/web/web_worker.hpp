// WebWorker: the thread that drives one libcurl multi handle, so transfers run at network speed and
// not at the frame rate.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kribble {

class WebTransfer;

class WebWorker {
 public:
  WebWorker();
  // Stops the thread; transfers still running are dropped without being completed.
  ~WebWorker();
  WebWorker(const WebWorker&) = delete;
  WebWorker& operator=(const WebWorker&) = delete;

  // Main thread: hand a transfer over / take it back unfinished.
  void Add(std::shared_ptr<WebTransfer> transfer);
  void Remove(std::shared_ptr<WebTransfer> transfer);

 private:
  void Run();
  // The loop's steps, on the worker thread.
  void RemoveCancelled(std::vector<std::shared_ptr<WebTransfer>>& removes);
  void AddNew(std::vector<std::shared_ptr<WebTransfer>>& adds);
  void CompleteFinished();
  void DropAll();

  void* multi_ = nullptr;  // a CURLM handle
  std::mutex mutex_;
  std::vector<std::shared_ptr<WebTransfer>> toAdd_;
  std::vector<std::shared_ptr<WebTransfer>> toRemove_;
  bool stopping_ = false;
  // Worker thread only: the transfers curl is running, by easy handle.
  std::unordered_map<void*, std::shared_ptr<WebTransfer>> active_;
  std::thread thread_;
};

}  // namespace kribble
