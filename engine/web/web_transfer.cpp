#include "engine/web/web_transfer.hpp"

#include <curl/curl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <new>
#include <string_view>

#include "engine/web/address_policy.hpp"

namespace kribble {
namespace {

static_assert(CURL_ERROR_SIZE == 256, "the error buffer in WebTransfer is sized for curl's");

// A Content-Length beyond this is not trusted for an up-front reservation (the body then grows as it
// arrives), so a lying header can claim at most this much address space.
constexpr curl_off_t kMaxReservation = curl_off_t{1} << 30;

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  return line;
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

Result<std::shared_ptr<WebTransfer>> WebTransfer::Create(const std::string& url, std::optional<Upload> upload) {
  if (upload && upload->contentType.find_first_of("\r\n") != std::string::npos) {
    return Error{"the content type must be a single header line"};
  }
  std::shared_ptr<WebTransfer> t(new WebTransfer());
  CURL* easy = curl_easy_init();
  if (!easy) return Error{"could not create a web transfer"};
  t->easy_ = easy;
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

size_t WebTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<WebTransfer*>(self);
  const size_t bytes = size * count;
  if (t->cancelled()) return 0;
  try {
    if (!t->bodyStarted_) {
      t->bodyStarted_ = true;
      curl_off_t length = -1;
      if (curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
          length >= 0) {
        t->expected_.store(length, std::memory_order_relaxed);
        t->body.reserve(static_cast<size_t>(std::min(length, kMaxReservation)));
        AdviseLargePages(t->body.data(), t->body.capacity());
      }
    }
    // Same element type on both sides, so this is one memmove and not a byte-by-byte conversion.
    const auto* from = reinterpret_cast<const uint8_t*>(data);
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
  if (line.starts_with("HTTP/")) t->statusLine.assign(TrimLine(line));
  return size * count;
}

int WebTransfer::OnRequestStart(void* self, char*, char*, int, int) {
  auto* t = static_cast<WebTransfer*>(self);
  // Runs before every request of the transfer, so a redirect target meets the same rule as the
  // address the request was made with.
  char* url = nullptr;
  curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_EFFECTIVE_URL, &url);
  Status allowed = CheckWebAddress(url ? url : "");
  if (allowed) return CURL_PREREQFUNC_OK;
  t->refusal_ = "refused to follow a redirect to \"" + std::string(url ? url : "") + "\": " + allowed.error();
  return CURL_PREREQFUNC_ABORT;
}

void WebTransfer::Finish(int curlCode) {
  auto* easy = static_cast<CURL*>(easy_);
  assert(easy && "a transfer finishes once");
  const auto result = static_cast<CURLcode>(curlCode);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
  const char* type = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) contentType = type;
  if (result != CURLE_OK) {
    if (!refusal_.empty()) {
      error = refusal_;
    } else if (outOfMemory_) {
      error = "the reply is too large to hold in memory";
    } else if (errorBuffer_[0] != '\0') {
      error = std::string(TrimLine(errorBuffer_));
    } else {
      error = curl_easy_strerror(result);
    }
    body = {};
  } else if (responseCode >= 400) {
    error = statusLine.empty() ? "HTTP status " + std::to_string(responseCode) : statusLine;
  }
  ReleaseHandle();
  completed_.store(true, std::memory_order_release);
}

void WebTransfer::Discard() { ReleaseHandle(); }

}  // namespace kribble
