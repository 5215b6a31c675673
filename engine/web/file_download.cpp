#include "engine/web/file_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/wait_for_task.hpp"
#include "engine/storage/partial_download.hpp"
#include "engine/storage/sha256.hpp"
#include "engine/storage/storage.hpp"
#include "engine/storage/unique_fd.hpp"
#include "engine/web/wait_for_request.hpp"
#include "engine/web/web_client.hpp"

namespace kribble {
namespace {

// True when a kept part of url's body is whole, as its side file says, and has the content's
// digest. A whole part that differs can never become the file and goes.
bool WholePartMatches(const std::string& target, const std::string& url, const std::string& sha256) {
  const std::optional<PartialInfo> info = partial_download::ReadInfo(target);
  if (!info || info->address != url || info->length == 0) return false;
  UniqueFd fd(::open(partial_download::DataPath(target).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  Sha256 digest;
  std::vector<uint8_t> buffer(size_t{1} << 20);
  uint64_t length = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    length += static_cast<uint64_t>(n);
    if (length > info->length) break;
    digest.Update(std::span(buffer.data(), static_cast<size_t>(n)));
  }
  if (length == info->length && digest.FinishHex() == sha256) return true;
  // Not whole yet is for the transfer to continue; whole and different is damaged.
  if (length >= info->length) partial_download::Remove(target);
  return false;
}

RoutineOf<void> Remove(Engine& engine, std::string target) {
  auto removal = RunInBackground(engine, BackgroundLane::Disk, [target = std::move(target)] {
    partial_download::Remove(target);
    return Status{};
  });
  co_await WaitForTask(removal);
}

RoutineOf<Status> Commit(Engine& engine, std::string from, std::string to, BackgroundTask<Status>* slot, bool flushed) {
  auto commit = RunInBackground(engine, BackgroundLane::Disk, [from = std::move(from), to = std::move(to), flushed] {
    Status committed = flushed ? Storage::CommitFile(from, to) : Storage::MoveIntoPlace(from, to);
    // Whole and in place: the side file of the part has nothing more to say.
    if (committed) ::unlink(partial_download::InfoPath(to).c_str());
    return committed;
  });
  if (slot) *slot = commit;
  co_await WaitForTask(commit);
  co_return commit.Take();
}

FileDownload Failed(FileDownload::Outcome outcome, std::string error, std::shared_ptr<WebRequest> request) {
  return FileDownload{outcome, std::move(error), std::move(request)};
}

}  // namespace

RoutineOf<FileDownload> DownloadFile(Engine& engine, FileDownloadOptions options) {
  // An earlier download's commit may still be moving its file into place: this one never writes into
  // a file that is becoming the target.
  if (options.commit && options.commit->valid() && !options.commit->isDone()) {
    const BackgroundTask<Status> earlier = *options.commit;
    co_await WaitForTask(earlier);
  }
  // Only a part with a side file can be whole; without one no frame is spent on the disk lane.
  const bool kept = options.resumable && options.sha256 &&
                    ::access(partial_download::InfoPath(options.target).c_str(), F_OK) == 0;
  if (kept) {
    auto check = RunInBackground(engine, BackgroundLane::Disk,
                                 [target = options.target, url = options.url, sha256 = *options.sha256] {
                                   return WholePartMatches(target, url, sha256);
                                 });
    co_await WaitForTask(check);
    if (Result<bool> whole = check.Take(); whole && *whole) {
      std::string part = partial_download::DataPath(options.target);
      Status saved = co_await Commit(engine, std::move(part), options.target, options.commit, options.flushed);
      if (!saved) co_return Failed(FileDownload::Outcome::NotStored, saved.error(), nullptr);
      co_return FileDownload{};
    }
  }

  auto request = WebRequest::Get(engine.Get<WebClient>(), options.url);
  request->SetBodyLimit(options.bodyLimit);
  request->SetBodyFile(options.target, options.sha256.has_value(), options.resumable);
  request->Send();
  if (options.onProgress) {
    while (!request->isDone()) {
      options.onProgress(*request);
      co_await NextFrame();
    }
  } else {
    co_await WaitForRequest(*request);
  }
  if (request->error()) {
    const auto outcome = request->storageFailed() ? FileDownload::Outcome::NotStored : FileDownload::Outcome::TransferFailed;
    co_return Failed(outcome, *request->error(), request);
  }
  const bool damaged = options.sha256 && request->sha256() != *options.sha256;
  const bool empty = options.refuseEmpty && request->downloadedBytes() == 0;
  if (damaged || empty) {
    // Nothing of it can be trusted, so no later try continues it.
    co_await Remove(engine, options.target);
    if (damaged) co_return Failed(FileDownload::Outcome::Damaged, "", request);
    co_return Failed(FileDownload::Outcome::TransferFailed, "the reply is empty", request);
  }
  Status saved = co_await Commit(engine, request->bodyFile(), options.target, options.commit, options.flushed);
  if (!saved) co_return Failed(FileDownload::Outcome::NotStored, saved.error(), request);
  co_return FileDownload{FileDownload::Outcome::Stored, "", request};
}

}  // namespace kribble
