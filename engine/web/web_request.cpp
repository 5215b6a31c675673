/*
 * A request gathers its settings until Send checks the address, builds a transfer from them and
 * gives it to the client's list and worker. From then on the client's poll drives it through
 * ShowProgress and finally Complete, which moves the results over. Refusals, aborts and a closing
 * client end in Fail instead. Both endings set done_ and drop transfer_, so a held transfer_ means
 * that one is still in flight.
 */
#include "engine/web/web_request.hpp"

#include <algorithm>

#include "engine/web/address_policy.hpp"
#include "engine/web/form_encoding.hpp"
#include "engine/web/web_client_impl.hpp"
#include "engine/web/text_decoding.hpp"
#include "engine/web/web_transfer.hpp"

namespace kribble {

std::shared_ptr<WebRequest> WebRequest::Get(WebClient& client, std::string url) {
  // The constructor is private, which rules out make_shared; Send needs the shared ownership for
  // shared_from_this.
  return std::shared_ptr<WebRequest>(new WebRequest(client, Method::Get, std::move(url), {}));
}

std::shared_ptr<WebRequest> WebRequest::PostForm(WebClient& client, std::string url, FormFields fields) {
  return std::shared_ptr<WebRequest>(new WebRequest(client, Method::Post, std::move(url), std::move(fields)));
}

std::shared_ptr<WebRequest> WebRequest::PostBody(WebClient& client, std::string url, std::string contentType,
                                                 std::string body) {
  std::shared_ptr<WebRequest> request(new WebRequest(client, Method::Post, std::move(url), {}));
  // Even an empty body sets the optional, and that is what makes Send choose it over the form
  // fields.
  request->rawBody_ = std::move(body);
  request->rawContentType_ = std::move(contentType);
  return request;
}

WebRequest::WebRequest(WebClient& client, Method method, std::string url, FormFields fields)
    : client_(client.impl_), method_(method), url_(std::move(url)), fields_(std::move(fields)) {}

WebRequest::~WebRequest() {
  // Nothing to cancel when the request was never started or has already ended.
  if (!transfer_) return;
  // The worker owns its own reference to the transfer and never touches the request, so cancelling
  // here is all it takes for the request's memory to go safely.
  if (auto client = client_.lock()) client->Cancel(transfer_);
}

void WebRequest::Send() {
  if (sent_ || done_) return;
  // Set before the checks below, so a refused request cannot be sent again.
  sent_ = true;
  auto client = client_.lock();
  if (!client) {
    Fail("the web client has shut down");
    return;
  }
  if (Status allowed = CheckWebAddress(url_); !allowed) {
    Fail("refused to fetch \"" + url_ + "\": " + allowed.error());
    return;
  }
  std::optional<WebTransfer::Upload> upload;
  // Asked first, since a raw body also has the method Post and would otherwise go out as an empty
  // form.
  if (rawBody_) {
    upload = WebTransfer::Upload{std::move(*rawBody_), std::move(rawContentType_)};
  } else if (method_ == Method::Post) {
    // The empty content type leaves curl's own default, which is the form encoding.
    upload = WebTransfer::Upload{EncodeForm(fields_), {}};
  }
  WebTransfer::Options options;
  options.bodyLimit = bodyLimit_;
  options.stallSeconds = stallSeconds_;
  if (file_) options.file = WebTransfer::BodyFile{file_->target, file_->sha256, file_->resumable};
  auto transfer = WebTransfer::Create(url_, std::move(upload), std::move(options));
  if (!transfer) {
    Fail(transfer.error());
    return;
  }
  // Kept before the start, so that the request can cancel what the worker is about to run.
  transfer_ = std::move(*transfer);
  client->Start(shared_from_this(), transfer_);
}

void WebRequest::SetBodyFile(std::string target, bool sha256, bool resumable) {
  file_ = File{std::move(target), sha256, resumable};
}

void WebRequest::Abort() {
  if (done_) return;
  // Also holds for an abort before Send: a later Send then does nothing.
  sent_ = true;
  if (transfer_) {
    // Must come before Fail, which drops the transfer_ needed here to find the list entry.
    if (auto client = client_.lock()) client->Cancel(transfer_);
  }
  Fail("aborted");
}

void WebRequest::ShowProgress(uint64_t downloaded, int64_t expectedLength) {
  downloaded_ = downloaded;
  // With an unknown (-1) or zero length the last value stays. Otherwise 512 of 2048 bytes give
  // 0.25, and more bytes than announced are held at 1.
  if (expectedLength > 0) {
    progress_ = std::clamp(static_cast<float>(static_cast<double>(downloaded) / static_cast<double>(expectedLength)),
                           0.0f, 1.0f);
  }
}

// Called once the transfer reads as completed, which its worker sets after the last result is
// written; moving the fields out is therefore no race.
void WebRequest::Complete(WebTransfer& transfer) {
  downloaded_ = transfer.receivedBytes();
  responseCode_ = transfer.responseCode;
  contentType_ = std::move(transfer.contentType);
  statusLine_ = std::move(transfer.statusLine);
  error_ = std::move(transfer.error);
  body_ = std::move(transfer.body);
  transient_ = transfer.transient;
  retryAfter_ = transfer.retryAfter;
  storageFailed_ = transfer.storageFailed;
  bodyFile_ = std::move(transfer.bodyPath);
  sha256_ = std::move(transfer.sha256Hex);
  // Progress reads 1 after a failure too, so error_ alone tells the outcomes apart.
  progress_ = 1;
  done_ = true;
  transfer_.reset();
}

void WebRequest::Fail(std::string error) {
  error_ = std::move(error);
  progress_ = 1;
  done_ = true;
  transfer_.reset();
}

// Decoded anew on each call, and from nothing once TakeBody has moved the bytes out.
std::string WebRequest::text() const { return DecodeToUtf8(body_, CharsetOfContentType(contentType_)); }

}  // namespace kribble
