// WebTransfer: one request's libcurl transfer, shared by the main thread and the client's worker.
//
// The worker fills it; the main thread reads the counters at any time and the rest only once
// completed() is true. curl's header stays in the .cpp: the easy handle is kept as an opaque pointer.
//
// The body goes to memory, or, for a body file, to a partial file beside the target as it arrives
// (with its SHA-256 computed on the way when asked), resumed from what an earlier try left there
// when the server still has the same version.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.hpp"
#include "engine/storage/partial_download.hpp"
#include "engine/storage/growing_file_hasher.hpp"
#include "engine/storage/unique_fd.hpp"

namespace kribble {

class WebTransfer {
 public:
  struct Upload {
    std::string body;
    std::string contentType;  // empty: application/x-www-form-urlencoded
  };
  struct BodyFile {
    std::string target;  // the file the body is for; the transfer itself never writes it
    bool sha256 = false;
    bool resumable = false;
  };
  struct Options {
    uint64_t bodyLimit = 0;
    std::optional<BodyFile> file;
    long stallSeconds = 30;  // no byte for this long counts as a cut transfer
  };
  // A GET of url, or a POST when an upload is given.
  static Result<std::shared_ptr<WebTransfer>> Create(const std::string& url, std::optional<Upload> upload,
                                                      Options options);
  ~WebTransfer();
  WebTransfer(const WebTransfer&) = delete;
  WebTransfer& operator=(const WebTransfer&) = delete;

  // ---- Any thread
  // For a body file, the bytes already there from earlier tries count too.
  uint64_t receivedBytes() const { return received_.load(std::memory_order_relaxed); }
  // The whole body's length once it starts; -1 while unknown.
  int64_t expectedLength() const { return expected_.load(std::memory_order_relaxed); }
  bool completed() const { return completed_.load(std::memory_order_acquire); }
  // Makes the worker drop the transfer at its next write; the client also removes it.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  // ---- Worker thread
  void* easyHandle() const { return easy_; }
  // Before the transfer starts: opens a body file and asks for the rest of a partial one. False when
  // the transfer is already over (completed, with an error).
  bool Prepare();
  // Writes what the body file's pieces gathered so far (curl hands a body over in pieces of 16 KiB at
  // most, and a write each would cost more than the bytes); after each round of the worker's loop, so
  // that the progress is that of what has arrived.
  void FlushBody();
  // Records the outcome (curl's result code), releases the easy handle and marks the transfer completed.
  void Finish(int curlCode);
  // Releases the easy handle of a transfer that was removed unfinished.
  void Discard();

  // ---- Main thread, once completed
  long responseCode = 0;
  std::string statusLine;
  std::string contentType;
  std::optional<std::string> error;
  // The failure may pass if tried again (a cut, a refused connection, a time-out, HTTP 408, 429, 5xx).
  bool transient = false;
  // The server's Retry-After, in seconds.
  std::optional<double> retryAfter;
  // The failure came from writing the body file, not from the network.
  bool storageFailed = false;
  std::vector<uint8_t> body;
  // For a body file: where the whole body now is, and its SHA-256 when asked.
  std::string bodyPath;
  std::string sha256Hex;

 private:
  explicit WebTransfer(Options options) : options_(std::move(options)) {}
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnRequestStart(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
  // At the first byte of the final reply (or at its end, for an empty one). False to end the transfer.
  bool StartBody();
  bool StartFileBody();
  // The steps of Prepare: the part file that cannot be opened or emptied ends the transfer; a kept
  // part of the same version is continued with a range request.
  bool FailToOpen();
  void AskForRest(uint64_t have, const PartialInfo& kept);
  // The steps of StartFileBody. A reply that cannot continue the kept part stops the transfer for a
  // fresh try; a whole body where the rest was asked for empties the part file first; the body must
  // fit its limit and the disk; a whole body's version is noted so that a later try can continue it.
  bool StopToRestart(std::string why);
  bool StartOver();
  bool HasRoomFor(uint64_t whole);
  void NoteVersion(int64_t total);
  bool WriteToFile(const uint8_t* data, size_t bytes);
  void Stop(std::string why, bool isTransient, bool byStorage);
  // The server answered a request for what follows a kept part with 416 and the part's own length
  // as the total: the part is the whole body.
  bool KeptPartIsWhole() const;
  void FinishFile(bool succeeded);
  void ReleaseHandle();

  Options options_;
  void* easy_ = nullptr;
  void* headers_ = nullptr;  // a curl_slist
  std::string url_;
  std::optional<Upload> upload_;
  char errorBuffer_[256] = {};
  bool bodyStarted_ = false;
  bool outOfMemory_ = false;
  uint64_t headerBytes_ = 0;  // of the reply on its way
  bool headersTooLarge_ = false;
  std::string refusal_;  // why a redirect target was refused
  // The address of the request made last, which a redirect leads away from.
  std::string previousUrl_;
  bool requested_ = false;
  std::optional<std::string> stopped_;  // why the transfer was ended from a callback
  // The reply's headers (of the last reply along a redirect chain).
  std::string etag_;
  std::string lastModified_;
  std::string contentRange_;
  // The body file.
  UniqueFd fd_;
  std::string partialPath_;
  uint64_t offset_ = 0;  // bytes kept from an earlier try, asked to be continued
  uint64_t written_ = 0;
  std::vector<uint8_t> gathered_;  // received, not yet written
  uint64_t writtenBack_ = 0;  // the writeback of the file up to here has been started
  std::optional<PartialInfo> asked_;  // the version the rest was asked of
  bool infoWritten_ = false;
  std::unique_ptr<GrowingFileHasher> hasher_;
  std::atomic<uint64_t> received_{0};
  std::atomic<int64_t> expected_{-1};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> completed_{false};
};

}  // namespace kribble
