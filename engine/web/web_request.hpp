// WebRequest: one HTTP GET or form POST, sent through the engine's WebClient and polled once a frame.
//
// All state is read on the main thread; the transfer runs on the client's worker thread and its
// progress and completion are handed over in the frame's poll step.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/web/web_client.hpp"

namespace kribble {

class WebTransfer;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  enum class Method { Get, Post };
  using FormFields = std::vector<std::pair<std::string, std::string>>;

  static std::shared_ptr<WebRequest> Get(WebClient& client, std::string url);
  // A POST of the fields as application/x-www-form-urlencoded (UTF-8).
  static std::shared_ptr<WebRequest> PostForm(WebClient& client, std::string url, FormFields fields);
  // A POST of a body as it is, sent with the given content type (such as "application/json").
  static std::shared_ptr<WebRequest> PostBody(WebClient& client, std::string url, std::string contentType,
                                              std::string body);
  ~WebRequest();

  // The most body a reply may have; past it the request ends with an error and nothing of the body
  // is kept. Each caller sets its own; without one kDefaultBodyLimit holds. Before Send.
  static constexpr uint64_t kDefaultBodyLimit = uint64_t{32} << 20;
  void SetBodyLimit(uint64_t bytes) { bodyLimit_ = bytes; }
  // The body goes to a partial file beside target as it arrives, never to memory; a reply of any
  // other status than 200 or 206 writes nothing. Resumable: a failed or cut try keeps the part with
  // what identifies its version, and the next request for target asks only for the rest. The target
  // itself is never written: on success bodyFile() holds the whole body, to be committed
  // (Storage::CommitFile) or removed (partial_download::Remove). Before Send.
  void SetBodyFile(std::string target, bool sha256, bool resumable);
  // No byte for this long ends the transfer as cut (0: never). Before Send.
  void SetStallTimeout(long seconds) { stallSeconds_ = seconds; }

  // Starts the transfer; a second call does nothing. Without a live client the request is done at
  // once with an error.
  void Send();
  // Abandons the transfer; the request then reads as done with the error "aborted". Does nothing
  // once the request is done.
  void Abort();

  const std::string& url() const { return url_; }
  Method method() const { return method_; }
  bool isDone() const { return done_; }
  // 0 to 1; while the length is unknown it stays at 0 until the transfer is done. 1 once done.
  float downloadProgress() const { return progress_; }
  uint64_t downloadedBytes() const { return downloaded_; }
  // Absent on success; a readable network error, or the status line for HTTP status 400 and above
  // (such as "HTTP/1.1 404 Not Found"; the body is still readable then). After a network error the
  // body is empty: a reply cut short is never handed out as if it were whole.
  const std::optional<std::string>& error() const { return error_; }
  long responseCode() const { return responseCode_; }
  const std::string& contentType() const { return contentType_; }
  // The failure may pass when tried again (a cut, a refused connection, a time-out, HTTP 408, 429,
  // 500, 502, 503, 504, a part that no longer fits); retryAfter() is the server's wish of a pause.
  bool transient() const { return transient_; }
  const std::optional<double>& retryAfter() const { return retryAfter_; }
  // The failure came from writing the body file.
  bool storageFailed() const { return storageFailed_; }
  // With a body file, once done without error: the file that holds the whole body, and its SHA-256
  // when asked for.
  const std::string& bodyFile() const { return bodyFile_; }
  const std::string& sha256() const { return sha256_; }
  const std::vector<uint8_t>& body() const { return body_; }
  std::vector<uint8_t> TakeBody() { return std::move(body_); }
  // The body decoded by the charset of the reply's content type (UTF-8 when none) into UTF-8.
  std::string text() const;

 private:
  friend class WebClient;
  friend struct WebClient::Impl;
  WebRequest(WebClient& client, Method method, std::string url, FormFields fields);

  // Main-thread handoffs from the client.
  void ShowProgress(uint64_t downloaded, int64_t expectedLength);
  void Complete(WebTransfer& transfer);
  void Fail(std::string error);

  std::weak_ptr<WebClient::Impl> client_;
  std::shared_ptr<WebTransfer> transfer_;
  Method method_;
  std::string url_;
  FormFields fields_;
  std::optional<std::string> rawBody_;  // PostBody's body; PostForm encodes fields_ instead
  std::string rawContentType_;
  uint64_t bodyLimit_ = kDefaultBodyLimit;
  long stallSeconds_ = 30;
  struct File {
    std::string target;
    bool sha256 = false;
    bool resumable = false;
  };
  std::optional<File> file_;
  bool transient_ = false;
  std::optional<double> retryAfter_;
  bool storageFailed_ = false;
  std::string bodyFile_;
  std::string sha256_;
  bool sent_ = false;
  bool done_ = false;
  float progress_ = 0;
  uint64_t downloaded_ = 0;
  std::optional<std::string> error_;
  long responseCode_ = 0;
  std::string contentType_;
  std::string statusLine_;
  std::vector<uint8_t> body_;
};

}  // namespace kribble
