#include "engine/web/web_transfer.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>

#include "engine/web/address_policy.hpp"

namespace kribble {
namespace {

static_assert(CURL_ERROR_SIZE == 256, "the error buffer in WebTransfer is sized for curl's");

// A Content-Length beyond this is not trusted for an up-front reservation (the body then grows as it
// arrives), so a lying header can claim at most this much address space.
constexpr curl_off_t kMaxReservation = curl_off_t{1} << 30;

// What a body file's pieces gather to before they are written at once.
constexpr size_t kWriteGather = size_t{256} << 10;

// How much of a body file may wait in the page cache before its writeback is started.
constexpr uint64_t kWriteBackStep = uint64_t{8} << 20;

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  return line;
}

std::string_view Trim(std::string_view text) {
  text = TrimLine(text);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The value of a "Name: value" header line when its name is name (any case).
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    if (a != name[i]) return std::nullopt;
  }
  return Trim(line.substr(name.size() + 1));
}

bool ParseNumber(std::string_view text, uint64_t& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "bytes FIRST-LAST/TOTAL"
struct ContentRange {
  uint64_t first = 0, last = 0, total = 0;
};
std::optional<ContentRange> ParseContentRange(std::string_view text) {
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const size_t dash = text.find('-');
  const size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  ContentRange range;
  if (!ParseNumber(text.substr(0, dash), range.first) || !ParseNumber(text.substr(dash + 1, slash - dash - 1), range.last) ||
      !ParseNumber(text.substr(slash + 1), range.total)) {
    return std::nullopt;
  }
  return range;
}

std::optional<double> ParseRetryAfter(std::string_view value) {
  uint64_t seconds = 0;
  if (ParseNumber(value, seconds)) return static_cast<double>(seconds);
  const std::string date(value);
  const time_t when = curl_getdate(date.c_str(), nullptr);
  if (when < 0) return std::nullopt;
  return std::max(0.0, std::difftime(when, std::time(nullptr)));
}

bool IsTransientCurlCode(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

// What the headers of one reply may take together; far more than any server sends.
constexpr uint64_t kHeaderLimit = 64 * 1024;

bool IsTransientStatus(long code) {
  return code == 408 || code == 429 || code == 500 || code == 502 || code == 503 || code == 504;
}

std::string SizeText(uint64_t bytes) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string TooLarge(uint64_t limit) { return "the reply is larger than its limit of " + SizeText(limit); }

// The reason a write to the body file failed, from errno.
std::string CannotWrite(const std::string& target) { return "cannot write " + target + ": " + std::strerror(errno); }

// The whole length a 206 reply gives, when what it sends is the rest that was asked for.
std::optional<uint64_t> AskedRestTotal(std::string_view contentRange, const std::optional<PartialInfo>& asked,
                                       uint64_t offset) {
  const auto range = ParseContentRange(contentRange);
  if (!asked || !range || range->first != offset || range->total != asked->length || range->last + 1 != range->total) {
    return std::nullopt;
  }
  return range->total;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Filling a large body page by page costs a fault per 4 KiB, which is slower than loopback itself;
// large pages cut that 512-fold. Only whole large pages inside the reservation are advised, so the
// body occupies no more memory than it would anyway. Without large-page support this does nothing.
void AdviseLargePages(void* data, size_t bytes) {
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  if (bytes < 2 * kLargePage) return;
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t last = (start + bytes) & ~(kLargePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

Result<std::shared_ptr<WebTransfer>> WebTransfer::Create(const std::string& url, std::optional<Upload> upload,
                                                         Options options) {
  if (upload && upload->contentType.find_first_of("\r\n") != std::string::npos) {
    return Error{"the content type must be a single header line"};
  }
  if (upload && options.file) return Error{"a body file is for GET requests"};
  std::shared_ptr<WebTransfer> t(new WebTransfer(std::move(options)));
  CURL* easy = curl_easy_init();
  if (!easy) return Error{"could not create a web transfer"};
  t->easy_ = easy;
  t->url_ = url;
  t->upload_ = std::move(upload);

  bool ok = true;
  auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 32L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  // The worker thread must never get a signal from a name lookup.
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  // Fewer, larger writes keep a big download from being paced by the callback.
  set(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L));
  set(curl_easy_setopt(easy, CURLOPT_USERAGENT, "Kribble"));
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer_));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebTransfer::OnBody));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get()));
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebTransfer::OnHeader));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get()));
  set(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &WebTransfer::OnRequestStart));
  set(curl_easy_setopt(easy, CURLOPT_PREREQDATA, t.get()));
  if (t->options_.stallSeconds > 0) {
    // Less than a byte a second for that long: the transfer is taken as cut.
    set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, t->options_.stallSeconds));
  }
  if (t->upload_) {
    // curl's default content type for POSTFIELDS is application/x-www-form-urlencoded.
    set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->upload_->body.size())));
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->upload_->body.data()));
    if (!t->upload_->contentType.empty()) {
      const std::string header = "Content-Type: " + t->upload_->contentType;
      curl_slist* headers = curl_slist_append(nullptr, header.c_str());
      if (!headers) return Error{"could not create a web transfer"};
      t->headers_ = headers;
      set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
    }
  }
  if (!ok) return Error{"this libcurl lacks an option web requests need"};
  return t;
}

WebTransfer::~WebTransfer() {
  ReleaseHandle();
  curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

void WebTransfer::ReleaseHandle() {
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(std::exchange(easy_, nullptr)));
}

void WebTransfer::Stop(std::string why, bool isTransient, bool byStorage) {
  if (stopped_) return;
  stopped_ = std::move(why);
  transient = isTransient;
  storageFailed = byStorage;
}

bool WebTransfer::Prepare() {
  if (!options_.file) return true;
  const BodyFile& file = *options_.file;
  partialPath_ = partial_download::DataPath(file.target);
  fd_.reset(::open(partialPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  struct stat info {};
  if (!fd_ || ::fstat(fd_.get(), &info) != 0) return FailToOpen();
  const auto have = static_cast<uint64_t>(info.st_size);
  std::optional<PartialInfo> kept = file.resumable ? partial_download::ReadInfo(file.target) : std::nullopt;
  // A part as long as the whole is asked for what follows its end too: a 416 naming the same total
  // tells that it is whole, and its body is not fetched again.
  const bool resume = kept && kept->address == url_ && have > 0 && have <= kept->length;
  // The whole file is checked at the end, so what an earlier try left is hashed too (on the
  // hasher's thread, while the rest is asked for).
  if (file.sha256) {
    hasher_ = std::make_unique<GrowingFileHasher>(fd_.get());
    if (resume) hasher_->Grow(have);
  }
  if (resume) {
    AskForRest(have, *kept);
  } else {
    ::unlink(partial_download::InfoPath(file.target).c_str());
    if (have > 0 && ::ftruncate(fd_.get(), 0) != 0) return FailToOpen();
  }
  written_ = writtenBack_ = offset_;
  received_.store(offset_, std::memory_order_relaxed);
  // The display counts the kept part from the start, before the server has answered.
  if (asked_) expected_.store(static_cast<int64_t>(asked_->length), std::memory_order_relaxed);
  return true;
}

bool WebTransfer::FailToOpen() {
  Stop(CannotWrite(options_.file->target), false, true);
  Finish(CURLE_WRITE_ERROR);
  return false;
}

void WebTransfer::AskForRest(uint64_t have, const PartialInfo& kept) {
  offset_ = have;
  asked_ = kept;
  infoWritten_ = true;
  const std::string range = std::to_string(have) + "-";
  const std::string ifRange = "If-Range: " + kept.validator();
  curl_slist* headers = curl_slist_append(static_cast<curl_slist*>(headers_), ifRange.c_str());
  if (headers) headers_ = headers;
  auto* easy = static_cast<CURL*>(easy_);
  curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
}

bool WebTransfer::StartBody() {
  auto* easy = static_cast<CURL*>(easy_);
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  if (options_.file) return StartFileBody();
  if (length >= 0 && static_cast<uint64_t>(length) > options_.bodyLimit) {
    Stop(TooLarge(options_.bodyLimit), false, false);
    return false;
  }
  if (length >= 0) {
    expected_.store(length, std::memory_order_relaxed);
    body.reserve(static_cast<size_t>(std::min({length, kMaxReservation, static_cast<curl_off_t>(options_.bodyLimit)})));
    AdviseLargePages(body.data(), body.capacity());
  }
  return true;
}

bool WebTransfer::StartFileBody() {
  auto* easy = static_cast<CURL*>(easy_);
  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  // The body of any other reply is not the file's: it is let pass and nothing is written.
  if (code != 200 && code != 206) return true;
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  int64_t total = length;
  if (code == 206) {
    const std::optional<uint64_t> whole = AskedRestTotal(contentRange_, asked_, offset_);
    if (!whole) return StopToRestart("the server sent another part of the file than the one asked for");
    total = static_cast<int64_t>(*whole);
  } else if (offset_ > 0 && !StartOver()) {
    return false;
  }
  if (total >= 0) {
    if (!HasRoomFor(static_cast<uint64_t>(total))) return false;
    expected_.store(total, std::memory_order_relaxed);
  }
  if (code == 200) NoteVersion(total);
  return true;
}

bool WebTransfer::StopToRestart(std::string why) {
  // What is kept cannot be continued: the next try starts from zero.
  infoWritten_ = false;
  Stop(std::move(why), true, false);
  retryAfter = 0;
  return false;
}

bool WebTransfer::StartOver() {
  if (::ftruncate(fd_.get(), 0) != 0) {
    Stop(CannotWrite(options_.file->target), false, true);
    return false;
  }
  offset_ = written_ = writtenBack_ = 0;
  gathered_.clear();
  if (hasher_) hasher_->Restart();
  asked_.reset();
  infoWritten_ = false;
  received_.store(0, std::memory_order_relaxed);
  expected_.store(-1, std::memory_order_relaxed);
  return true;
}

bool WebTransfer::HasRoomFor(uint64_t whole) {
  if (whole > options_.bodyLimit) {
    Stop(TooLarge(options_.bodyLimit), false, false);
    return false;
  }
  const uint64_t needed = whole - written_;
  struct statvfs space {};
  if (::statvfs(DirectoryOf(partialPath_).c_str(), &space) == 0 &&
      static_cast<uint64_t>(space.f_bavail) * space.f_frsize < needed) {
    constexpr uint64_t kMB = 1000 * 1000;
    Stop("Not enough free space: " + std::to_string((needed + kMB - 1) / kMB) + " MB needed", false, false);
    return false;
  }
  return true;
}

void WebTransfer::NoteVersion(int64_t total) {
  const BodyFile& file = *options_.file;
  ::unlink(partial_download::InfoPath(file.target).c_str());
  PartialInfo info{url_, total >= 0 ? static_cast<uint64_t>(total) : 0, etag_, lastModified_};
  // Without a validator or a length a later try could not tell the same file from another one.
  if (file.resumable && total > 0 && !info.validator().empty()) {
    infoWritten_ = partial_download::WriteInfo(file.target, info).ok();
  }
}

bool WebTransfer::WriteToFile(const uint8_t* data, size_t bytes) {
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::pwrite(fd_.get(), data + done, bytes - done, off_t(written_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Stop(CannotWrite(options_.file->target), false, true);
      return false;
    }
    done += size_t(n);
  }
  written_ += bytes;
  if (hasher_) hasher_->Grow(written_);
  // Start writing back as the body arrives, so that the flush at the end has little left to do.
  if (written_ - writtenBack_ >= kWriteBackStep) {
    ::sync_file_range(fd_.get(), off_t(writtenBack_), off_t(written_ - writtenBack_), SYNC_FILE_RANGE_WRITE);
    writtenBack_ = written_;
  }
  received_.store(written_, std::memory_order_relaxed);
  return true;
}

void WebTransfer::FlushBody() {
  if (gathered_.empty() || stopped_) return;
  WriteToFile(gathered_.data(), gathered_.size());
  gathered_.clear();
}

size_t WebTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<WebTransfer*>(self);
  const size_t bytes = size * count;
  // A write of gathered pieces outside this callback may have failed meanwhile.
  if (t->cancelled() || t->stopped_) return 0;
  try {
    if (!t->bodyStarted_) {
      t->bodyStarted_ = true;
      if (!t->StartBody()) return 0;
    }
    const auto* from = reinterpret_cast<const uint8_t*>(data);
    if (t->options_.file) {
      long code = 0;
      curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_RESPONSE_CODE, &code);
      if (code != 200 && code != 206) return bytes;
      if (t->written_ + t->gathered_.size() + bytes > t->options_.bodyLimit) {
        t->Stop(TooLarge(t->options_.bodyLimit), false, false);
        return 0;
      }
      if (t->gathered_.capacity() < kWriteGather) t->gathered_.reserve(kWriteGather);
      t->gathered_.insert(t->gathered_.end(), from, from + bytes);
      if (t->gathered_.size() >= kWriteGather) t->FlushBody();
      return t->stopped_ ? 0 : bytes;
    }
    if (t->body.size() + bytes > t->options_.bodyLimit) {
      t->Stop(TooLarge(t->options_.bodyLimit), false, false);
      return 0;
    }
    // Same element type on both sides, so this is one memmove and not a byte-by-byte conversion.
    t->body.insert(t->body.end(), from, from + bytes);
  } catch (const std::bad_alloc&) {
    // No exception may cross into curl; a failed write ends the transfer with an error instead.
    t->outOfMemory_ = true;
    return 0;
  }
  t->received_.store(t->body.size(), std::memory_order_relaxed);
  return bytes;
}

size_t WebTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<WebTransfer*>(self);
  const std::string_view line(data, size * count);
  // Every reply along a redirect chain starts with its status line; the last one is the answer.
  if (line.starts_with("HTTP/")) t->headerBytes_ = 0;
  t->headerBytes_ += line.size();
  if (t->headerBytes_ > kHeaderLimit) {
    t->headersTooLarge_ = true;
    return 0;
  }
  if (line.starts_with("HTTP/")) {
    t->statusLine.assign(TrimLine(line));
    t->etag_.clear();
    t->lastModified_.clear();
    t->contentRange_.clear();
    t->retryAfter.reset();
  } else if (auto v = HeaderValue(line, "etag")) {
    t->etag_.assign(*v);
  } else if (auto v = HeaderValue(line, "last-modified")) {
    t->lastModified_.assign(*v);
  } else if (auto v = HeaderValue(line, "content-range")) {
    t->contentRange_.assign(*v);
  } else if (auto v = HeaderValue(line, "retry-after")) {
    t->retryAfter = ParseRetryAfter(*v);
  }
  return size * count;
}

int WebTransfer::OnRequestStart(void* self, char*, char*, int, int) {
  auto* t = static_cast<WebTransfer*>(self);
  // Runs before every request of the transfer, so a redirect target meets the same rule as the
  // address the request was made with.
  char* url = nullptr;
  curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_EFFECTIVE_URL, &url);
  const std::string target = url ? url : "";
  // The first request, or one made again for the same address, is no redirect.
  Status allowed = !t->requested_ || target == t->previousUrl_ ? CheckWebAddress(target)
                                                                : CheckRedirect(t->previousUrl_, target);
  if (allowed) {
    t->requested_ = true;
    t->previousUrl_ = target;
    return CURL_PREREQFUNC_OK;
  }
  t->refusal_ = "refused to follow a redirect to \"" + std::string(url ? url : "") + "\": " + allowed.error();
  return CURL_PREREQFUNC_ABORT;
}

void WebTransfer::Finish(int curlCode) {
  auto* easy = static_cast<CURL*>(easy_);
  assert(easy && "a transfer finishes once");
  auto result = static_cast<CURLcode>(curlCode);
  // What arrived is written whatever the outcome: a part kept for a later try continues after it.
  if (options_.file && fd_) FlushBody();
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
  const char* type = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) contentType = type;
  // An empty reply never reaches the body callback; it still has to be taken as a body.
  if (result == CURLE_OK && !bodyStarted_ && !stopped_) {
    bodyStarted_ = true;
    if (!StartBody()) result = CURLE_WRITE_ERROR;
  }
  if (stopped_) {
    error = std::move(stopped_);
    body = {};
  } else if (result != CURLE_OK) {
    // libcurl gives up on a single header line past its own, larger limit as out of memory.
    const bool headersTooLarge = headersTooLarge_ || (result == CURLE_OUT_OF_MEMORY && !bodyStarted_);
    if (!refusal_.empty()) {
      error = refusal_;
    } else if (headersTooLarge) {
      error = "the reply's headers are larger than " + std::to_string(kHeaderLimit / 1024) + " KiB";
    } else if (outOfMemory_) {
      error = "the reply is too large to hold in memory";
    } else if (errorBuffer_[0] != '\0') {
      error = std::string(TrimLine(errorBuffer_));
    } else {
      error = curl_easy_strerror(result);
    }
    // Asking again brings the same headers.
    transient = !headersTooLarge && IsTransientCurlCode(result);
    body = {};
  } else if (responseCode >= 400) {
    error = statusLine.empty() ? "HTTP status " + std::to_string(responseCode) : statusLine;
    transient = IsTransientStatus(responseCode);
    if (responseCode == 416 && KeptPartIsWhole()) {
      error.reset();
      transient = false;
    } else if (responseCode == 416 && offset_ > 0) {
      // The part asked for is not there any more: the next try starts from zero.
      infoWritten_ = false;
      transient = true;
      retryAfter = 0;
    }
  } else if (options_.file && responseCode != 200 && responseCode != 206) {
    error = statusLine.empty() ? "HTTP status " + std::to_string(responseCode) : statusLine;
  }
  FinishFile(!error.has_value());
  ReleaseHandle();
  completed_.store(true, std::memory_order_release);
}

bool WebTransfer::KeptPartIsWhole() const {
  std::string_view range = contentRange_;
  if (!asked_ || offset_ != asked_->length || !range.starts_with("bytes */")) return false;
  range.remove_prefix(8);
  uint64_t total = 0;
  return ParseNumber(range, total) && total == offset_;
}

void WebTransfer::FinishFile(bool succeeded) {
  if (!options_.file) return;
  if (fd_ && ::close(fd_.release()) != 0 && succeeded) {
    succeeded = false;
    error = CannotWrite(options_.file->target);
    storageFailed = true;
  }
  if (succeeded && hasher_) {
    Result<std::string> digest = hasher_->Finish();
    if (digest) {
      sha256Hex = std::move(*digest);
    } else {
      succeeded = false;
      error = "cannot read back " + partialPath_ + ": " + digest.error();
      storageFailed = true;
    }
  }
  if (succeeded) {
    bodyPath = partialPath_;
    return;
  }
  hasher_.reset();
  // A part that a later try can continue stays; any other goes.
  if (!infoWritten_ || !options_.file->resumable) partial_download::Remove(options_.file->target);
}

void WebTransfer::Discard() {
  if (options_.file) {
    hasher_.reset();
    fd_.reset();
    if (!infoWritten_ || !options_.file->resumable) partial_download::Remove(options_.file->target);
  }
  ReleaseHandle();
}

}  // namespace kribble
