// DownloadFile: a GET whose body streams to a part file beside its target on the web worker, then is
// committed (flushed, renamed into place, its directory flushed) on the disk lane, while the frames go
// on. The target is replaced only by a whole body; what a failure leaves is the part (when resumable)
// or nothing.
//
//   FileDownload got = co_await DownloadFile(engine(), {.url = url, .target = path, .bodyLimit = limit});
//   if (got.outcome != FileDownload::Outcome::Stored) log.Info(got.error);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/background_task.hpp"
#include "engine/core/routine.hpp"
#include "engine/web/web_request.hpp"

namespace kribble {

class Engine;

struct FileDownloadOptions {
  std::string url;
  std::string target;
  uint64_t bodyLimit = WebRequest::kDefaultBodyLimit;
  // A failed or cut try keeps its part, and the next one asks only for the rest; a part already whole
  // is taken without its body being fetched again.
  bool resumable = false;
  // The content's SHA-256 (64 lower-case hex digits), where it gives one: a body that differs is not
  // committed.
  std::optional<std::string> sha256;
  // An empty body is a failure and is not stored.
  bool refuseEmpty = false;
  // The target is flushed to the disk before it is in place; a cache whose broken files are fetched
  // again does without (Storage::MoveIntoPlace): two fsyncs a file, a medium a second on a first launch.
  bool flushed = true;
  // Called once a frame while the transfer runs, the first time in the frame it starts.
  std::function<void(const WebRequest&)> onProgress;
  // Where the commit's task is kept while it runs; it goes on if the routine is stopped, so a later
  // download of the same target can wait for it.
  BackgroundTask<Status>* commit = nullptr;
};

struct FileDownload {
  enum class Outcome {
    Stored,          // the target holds the whole body
    TransferFailed,  // the network or the server failed; error says how
    Damaged,         // the body's SHA-256 is not the content's; the part is gone
    NotStored,       // the body could not be written or moved into place; error says why
  };
  Outcome outcome = Outcome::Stored;
  std::string error;
  // The last transfer's request: its status, retry hints and digest. None when a whole part was
  // committed without one.
  std::shared_ptr<WebRequest> request;
};

RoutineOf<FileDownload> DownloadFile(Engine& engine, FileDownloadOptions options);

}  // namespace kribble
