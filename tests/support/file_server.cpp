/*
 * Answers HTTP requests on one background thread, with behaviour chosen by the test's thread
 * through a queue of replies. Serve accepts a connection, AnswerWith reads the request and picks
 * status, headers and byte range, and SendBody streams the bytes. The mutex guards the file's
 * description, the queue and the list of seen requests, while the pace, the byte count and the
 * stop flag are atomics. The lock is not held while sending, so a slow client does not block the
 * test's calls.
 */
#include "tests/support/file_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/storage/unique_fd.hpp"
#include "tests/support/loopback_socket.hpp"

namespace kribble::testing {
namespace {

// Longest idle wait in Serve before it looks at stopping_ again, so an idle server is destroyed
// within about 50 ms.
constexpr int kWaitMs = 50;

// send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a client that hung up an
// error here instead of a SIGPIPE that would end the test process.
bool SendAll(int connection, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(connection, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Looks only just after a line end, so the request line is skipped and "Range" does not match
// inside "If-Range: x". Case is ignored, and the colon must follow the name directly.
std::string HeaderOf(const std::string& head, const std::string& name) {
  size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    if (head.size() - at > name.size() && strncasecmp(head.c_str() + at, name.c_str(), name.size()) == 0 &&
        head[at + name.size()] == ':') {
      size_t start = at + name.size() + 1;
      while (start < head.size() && head[start] == ' ') ++start;
      return head.substr(start, head.find("\r\n", start) - start);
    }
  }
  return "";
}

}  // namespace

// The thread starts in the body, once all members it uses are initialised.
FileServer::FileServer() : listener_(16) {
  thread_ = std::thread([this] { Serve(); });
}

// The flag must be set before the join, since Serve returns only when it sees it.
FileServer::~FileServer() {
  stopping_ = true;
  thread_.join();
}

// Clearing path_ makes SendBody read from memory again; of the two setters, the last one called
// wins. The size is taken before content is moved from.
void FileServer::SetFile(std::string content, std::string etag, std::string lastModified) {
  std::lock_guard lock(mutex_);
  size_ = content.size();
  content_ = std::move(content);
  path_.clear();
  etag_ = std::move(etag);
  lastModified_ = std::move(lastModified);
}

// The caller's size is used for Content-Length and range checks without asking the disk, so it
// must match the file.
void FileServer::SetFilePath(std::string path, uint64_t size, std::string etag) {
  std::lock_guard lock(mutex_);
  content_.clear();
  path_ = std::move(path);
  size_ = size;
  etag_ = std::move(etag);
  lastModified_.clear();
}

void FileServer::Queue(Reply reply) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(reply));
}

std::vector<FileServer::Seen> FileServer::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

void FileServer::Serve() {
  while (!stopping_) {
    pollfd p{listener_.fd(), POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) <= 0) continue;
    const int connection = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
  }
}

// The new version goes in only after the reply, because SendBody reads the content piece by piece
// while sending. It has no Last-Modified, as SetFile's default is empty.
void FileServer::Answer(int connection) {
  std::optional<std::pair<std::string, std::string>> thenFile;
  AnswerWith(connection, thenFile);
  if (thenFile) SetFile(std::move(thenFile->first), std::move(thenFile->second));
}

void FileServer::AnswerWith(int connection, std::optional<std::pair<std::string, std::string>>& thenFile) {
  std::optional<std::string> read = ReadRequestHead(connection, stopping_);
  // A client that closes without a full request uses up no queued reply and leaves no entry in
  // seen_.
  if (!read) return;
  const std::string& head = *read;
  Reply reply;
  std::string etag, lastModified;
  uint64_t size = 0;
  const std::string range = HeaderOf(head, "Range");
  const std::string ifRange = HeaderOf(head, "If-Range");
  {
    // One lock covers the reply, validators and size, so the headers describe a single version
    // even if the test calls SetFile meanwhile.
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) {
      reply = queue_.front();
      queue_.pop_front();
    }
    thenFile = reply.thenFile;
    seen_.push_back({range, ifRange});
    etag = etag_;
    lastModified = lastModified_;
    size = size_;
  }
  std::string validators;
  if (!etag.empty()) validators += "ETag: " + etag + "\r\n";
  if (!lastModified.empty()) validators += "Last-Modified: " + lastModified + "\r\n";
  std::string extra = reply.retryAfter.empty() ? "" : "Retry-After: " + reply.retryAfter + "\r\n";
  if (!reply.header.empty()) extra += reply.header + "\r\n";

  // A chosen status comes before endless, and both come before any range handling.
  if (reply.status != 0) {
    const std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " Chosen\r\nContent-Length: 0\r\n" + extra +
                             "Connection: close\r\n\r\n";
    SendAll(connection, text.data(), text.size());
    return;
  }
  // Without a Content-Length the body lasts until the connection closes, so the loop ends only
  // when the client goes or the server stops.
  if (reply.endless) {
    const std::string text = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    if (!SendAll(connection, text.data(), text.size())) return;
    const std::string chunk(64 * 1024, 'e');
    while (!stopping_ && SendAll(connection, chunk.data(), chunk.size())) sent_ += chunk.size();
    return;
  }
  uint64_t from = 0;
  bool partial = false;
  // "bytes=N-" only, which is all a resuming client asks; If-Range must name the current version.
  if (!range.empty() && !reply.ignoreRange) {
    if (reply.refuseRange) {
      const std::string text = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size) +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      SendAll(connection, text.data(), text.size());
      return;
    }
    // A missing If-Range counts as a match. A stale one leaves from at 0, and the client gets the
    // whole new file with 200.
    const bool sameVersion = ifRange.empty() || ifRange == etag || ifRange == lastModified;
    if (sameVersion && range.starts_with("bytes=") && range.ends_with("-")) {
      // Parsing starts after the six characters of "bytes=" and stops at the dash. With a size of
      // 100, "bytes=99-" sends one byte and "bytes=100-" gets 416.
      from = std::strtoull(range.c_str() + 6, nullptr, 10);
      if (from >= size) {
        const std::string text = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                                 std::to_string(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        SendAll(connection, text.data(), text.size());
        return;
      }
      partial = true;
    }
  }
  std::string text = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
  const uint64_t length = reply.claimedLength.value_or(size - from);
  text += "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) + "\r\n";
  if (partial) {
    // The last position is inclusive: 1000 bytes resumed from 400 give "400-999/1000" and 600
    // bytes of body.
    text += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
            std::to_string(size) + "\r\n";
  }
  text += validators + extra + "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n";
  if (!SendAll(connection, text.data(), text.size())) return;
  // cutAt is an offset in the file, not in this reply. From 400, a cut at 700 sends 300 bytes, and
  // a cut at 200 is raised to 400 and sends none.
  const uint64_t to = reply.cutAt ? std::max(from, std::min(*reply.cutAt, size)) : size;
  if (!SendBody(connection, from, to, reply)) return;
  if (reply.cutAt && reply.stallSeconds > 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(reply.stallSeconds);
    // Silent, but a client that hangs up ends the wait: the next connection is served at once.
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      pollfd p{connection, POLLIN | POLLRDHUP, 0};
      if (::poll(&p, 1, 10) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
    }
  }
}

bool FileServer::SendBody(int connection, uint64_t from, uint64_t to, const Reply&) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = path_;
  }
  UniqueFd file;
  if (!path.empty()) {
    file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return false;
  }
  const uint64_t pace = pace_.load();
  // A hundredth of a second's worth, so 200000 bytes a second go out in slices of 2000; the
  // minimum of 1 keeps rates below 100 moving.
  const uint64_t slice = pace > 0 ? std::max<uint64_t>(pace / 100, 1) : uint64_t{1} << 30;
  const auto start = std::chrono::steady_clock::now();
  uint64_t paced = 0;
  while (from < to) {
    const uint64_t most = std::min(to - from, slice);
    uint64_t n = 0;
    if (file) {
      off_t offset = off_t(from);
      const ssize_t sent = ::sendfile(connection, file.get(), &offset, size_t(most));
      if (sent < 0 && errno == EINTR) continue;
      n = sent > 0 ? uint64_t(sent) : 0;
    } else {
      std::string piece;
      {
        std::lock_guard lock(mutex_);
        piece = content_.substr(size_t(from), size_t(std::min<uint64_t>(most, 256 * 1024)));
      }
      n = SendAll(connection, piece.data(), piece.size()) ? piece.size() : 0;
    }
    // Also reached when the disk file ends early, where the loop would otherwise never finish.
    if (n == 0) return false;
    from += n;
    sent_ += n;
    paced += n;
    if (pace > 0) {
      if (stopping_) return false;
      // Each wake-up time is counted from the start, so a late one does not add up: at 1000 bytes
      // a second, 500 bytes are due at 0.5 s.
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(double(paced) / double(pace))));
    }
  }
  return true;
}

}  // namespace kribble::testing
