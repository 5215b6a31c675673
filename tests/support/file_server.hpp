// FileServer: an HTTP/1.1 server on 127.0.0.1 that serves one file at any path, with ranges and
// validators, and misbehaves on request: cuts the body at an offset, stalls, ignores ranges, refuses
// them, answers a chosen status, or sends a body that never ends. One connection at a time, each
// closed after its reply. The body may come from memory or from a file on disk (sent by sendfile,
// fast enough to anchor a download benchmark), at full speed or paced to a rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/loopback_socket.hpp"

namespace kribble::testing {

class FileServer {
 public:
  struct Reply {
    int status = 0;  // 0: the file (200, or 206 for a range); otherwise this status and an empty body
    std::optional<uint64_t> cutAt;  // the body ends at this offset of the file: hang up there
    double stallSeconds = 0;        // at cutAt, go silent this long (then hang up)
    bool ignoreRange = false;       // always the whole file with 200
    bool refuseRange = false;       // 416 to a range
    bool endless = false;           // 200 without a length, a body that never ends
    std::string retryAfter;         // sent as Retry-After when not empty
    std::string header;             // one more header line (without its line end) when not empty
    std::optional<uint64_t> claimedLength;  // Content-Length says this; the body is the file, cut there
    // Once this reply is sent, the file becomes this content with this ETag (a new version).
    std::optional<std::pair<std::string, std::string>> thenFile;
  };

  // Binds an ephemeral port on 127.0.0.1 and serves until destroyed.
  FileServer();
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // The file and its ETag (empty: none) and Last-Modified (empty: none).
  void SetFile(std::string content, std::string etag, std::string lastModified = "");
  // The file is on disk (its content is not held).
  void SetFilePath(std::string path, uint64_t size, std::string etag);
  // The next requests are answered so, in order; after them the file is served honestly.
  void Queue(Reply reply);
  // Bodies go out at this many bytes a second, in slices a hundredth of a second apart, as a
  // rate-limited web server sends them (0: as fast as the client takes them).
  void SetPace(uint64_t bytesPerSecond) { pace_ = bytesPerSecond; }

  std::string url(const std::string& path = "/file") const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
  }
  int port() const { return listener_.port(); }
  // The Range and If-Range headers of every request so far ("" when absent).
  struct Seen {
    std::string range;
    std::string ifRange;
  };
  std::vector<Seen> seen() const;
  // Body bytes written to clients so far, over all requests.
  uint64_t bytesSent() const { return sent_.load(); }

 private:
  void Serve();
  void Answer(int connection);
  void AnswerWith(int connection, std::optional<std::pair<std::string, std::string>>& thenFile);
  bool SendBody(int connection, uint64_t from, uint64_t to, const Reply& reply);

  mutable std::mutex mutex_;
  std::string content_;
  std::string path_;  // when the body is on disk
  uint64_t size_ = 0;
  std::string etag_;
  std::string lastModified_;
  std::deque<Reply> queue_;
  std::vector<Seen> seen_;
  std::atomic<uint64_t> sent_{0};
  std::atomic<uint64_t> pace_{0};
  LoopbackSocket listener_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kribble::testing
