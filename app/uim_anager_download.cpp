// UIMAnager: the download of the selected mode's add-on file, its storage and the hand-over to the game.
//
// The body streams to a partial file beside the target on the web worker, hashed on the way; the
// routine only watches, and the commit (flush, rename, directory flush) runs on the background
// worker's disk lane while it waits, so no step of a download runs in a frame.
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/content_opener.hpp"
#include "app/uim_anager.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/general_float_format.hpp"
#include "engine/core/wait_for_task.hpp"
#include "engine/storage/partial_download.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "engine/web/web_request.hpp"

namespace kribble::app {

namespace {

// A server's Retry-After is honoured up to this; beyond it the failure is shown instead of waiting.
constexpr double kLongestRetryPause = 60.0;

// The pause before another try, or nothing when the last try stands: it worked, failed for good,
// used up the tries, or the server asks for a longer wait than is worth it.
std::optional<double> RetryPause(const kribble::WebRequest& request, int attempt) {
  if (!request.error() || !request.transient() || attempt == UIMAnager::kDownloadRetries) return std::nullopt;
  const double pause = request.retryAfter().value_or(UIMAnager::kFirstRetryPause * std::pow(2.0, attempt));
  if (pause > kLongestRetryPause) return std::nullopt;
  return pause;
}

}  // namespace

void UIMAnager::onPressedDownloadOrInstallButton() {
  if (OnDownloadindex == 2) {
    NextInstallFile();
  } else {
    StartDownload();
  }
}

void UIMAnager::StartDownload() {
  if (DownloadRoutine.holdsRoutine()) StopRoutine(DownloadRoutine);
  DownloadRoutine = StartRoutine(StartLoading());
}

kribble::Routine UIMAnager::StartLoading() {
  // The routine keeps its own mode: selecting another one meanwhile does not redirect it.
  const std::shared_ptr<ModDataMain> mode = CurrentModsData;
  if (!mode) {
    engine().log().Error("StartLoading: no mode is selected");
    co_return;
  }
  const ItemClassRoot& item = mode->ItemData;
  const std::string path = MobileEnvironmentPath + "/" + item.ItemId + item.ItemExtention;

  engine().log().Info("StartLoading");
  engine().log().Info("Download with url : " + item.ItemFilesURL);
  // An earlier press's commit may still be moving its file into place: this one waits for it, so that
  // it never writes into a file that is becoming the target.
  if (const kribble::BackgroundTask<kribble::Status> earlier = lastCommit_; earlier.valid() && !earlier.isDone()) {
    co_await kribble::WaitForTask(earlier);
  }

  std::shared_ptr<kribble::WebRequest> request;
  if (kribble::Storage::IsPlainFileName(item.ItemId + item.ItemExtention)) {
    co_await TransferDownload(mode, path, request);
  }
  // The bar is full once the transfer is over; a failure below puts it back to 0.
  if (CurrentModsData == mode) UpdateDownloadProgress(1);

  if (request && request->error() && !request->storageFailed()) {
    engine().log().Error("Download failed: " + *request->error());
    FailDownload(mode, *request->error());
    co_return;
  }
  if (request && !request->error() && item.sha256 && request->sha256() != *item.sha256) {
    co_await DiscardDamagedDownload(mode, path, request->sha256());
    co_return;
  }
  kribble::Status saved = kribble::Status{};
  co_await CommitDownload(path, request, saved);
  FinishDownload(mode, saved);
}

kribble::Routine UIMAnager::TransferDownload(std::shared_ptr<ModDataMain> mode, std::string path,
                                             std::shared_ptr<kribble::WebRequest>& request) {
  const ItemClassRoot& item = mode->ItemData;
  for (int attempt = 0;; ++attempt) {
    request = kribble::WebRequest::Get(engine().Get<kribble::WebClient>(), item.ItemFilesURL);
    request->SetBodyLimit(AddOnBodyLimit);
    request->SetBodyFile(path, item.sha256.has_value(), /*resumable=*/true);
    request->Send();
    while (!request->isDone()) {
      // The shared bar, percentage and label show this download only while its mode is on show.
      // A new try reads 0 until the worker has found the kept part: the bar keeps its place till then.
      const bool known = attempt == 0 || request->downloadProgress() > 0;
      if (CurrentModsData == mode && known) UpdateDownloadProgress(request->downloadProgress());
      co_await kribble::NextFrame();
    }
    const std::optional<double> pause = RetryPause(*request, attempt);
    if (!pause) co_return;
    engine().log().Warning("Download interrupted (" + *request->error() + "), trying again in " +
                           kribble::FormatGeneralFloat(static_cast<float>(std::round(*pause * 10.0) / 10.0)) + " s");
    if (*pause > 0) {
      co_await kribble::WaitRealSeconds(static_cast<float>(*pause));
    } else {
      co_await kribble::NextFrame();
    }
  }
}

kribble::Routine UIMAnager::DiscardDamagedDownload(std::shared_ptr<ModDataMain> mode, std::string path,
                                                   std::string sha256) {
  engine().log().Error("Download is damaged: sha256 " + sha256 + " where " + *mode->ItemData.sha256 +
                       " was expected");
  // Nothing of it can be trusted, so no later try continues it.
  auto removal = kribble::RunInBackground(engine(), kribble::BackgroundLane::Disk, [path] {
    kribble::partial_download::Remove(path);
    return kribble::Status{};
  });
  co_await kribble::WaitForTask(removal);
  FailDownload(mode, "Download is damaged, please try again");
}

kribble::Routine UIMAnager::CommitDownload(std::string path, std::shared_ptr<kribble::WebRequest>& request,
                                           kribble::Status& saved) {
  if (!request) {
    saved = kribble::Error{"the file name is not a plain file name"};
    co_return;
  }
  if (request->storageFailed()) {
    saved = kribble::Error{*request->error()};
    co_return;
  }
  auto commit = kribble::RunInBackground(
      engine(), kribble::BackgroundLane::Disk, [from = request->bodyFile(), to = path]() -> kribble::Status {
        kribble::Status committed = kribble::Storage::CommitFile(from, to);
        // Whole and in place: the side file of the part has nothing more to say.
        if (committed) ::unlink(kribble::partial_download::InfoPath(to).c_str());
        return committed;
      });
  lastCommit_ = commit;
  request.reset();
  co_await kribble::WaitForTask(commit);
  saved = commit.Take();
}

void UIMAnager::FinishDownload(const std::shared_ptr<ModDataMain>& mode, const kribble::Status& saved) {
  // The commit ran first, so that SaveWorldData's lines and its outcome come together as they
  // always have, and the label turns in the frame of the last line.
  const ItemClassRoot& item = mode->ItemData;
  kribble::Result<std::string> target = SaveWorldDataTarget(item.ItemExtention, item.ItemId);
  if (!target) {
    FailDownload(mode, "Could not save the file: " + target.error());
    return;
  }
  if (!saved) {
    engine().log().Error("SaveWorldData failed: " + saved.error());
    FailDownload(mode, "Could not save the file: " + saved.error());
    return;
  }
  mode->isDownloaded = true;
  if (CurrentModsData == mode) {
    OnDownloadindex = 2;
    if (downloadInstallText) downloadInstallText->SetText("play");
  }
}

void UIMAnager::FailDownload(const std::shared_ptr<ModDataMain>& mode, const std::string& toast) {
  // A failure must not look like a finished download.
  if (CurrentModsData == mode) UpdateDownloadProgress(0);
  ShowToast(toast);
}

kribble::Result<std::string> UIMAnager::SaveWorldDataTarget(const std::string& extention, const std::string& ItemId) {
  engine().log().Info("SaveWorldData : ");
  engine().log().Info("extention : " + extention);
  engine().log().Info("ItemId : " + ItemId);
  const std::string path = MobileEnvironmentPath + "/" + ItemId + extention;
  engine().log().Info(path);
  if (!kribble::Storage::IsPlainFileName(ItemId + extention)) {
    engine().log().Error("SaveWorldData: refused the file name " + ItemId + extention);
    return kribble::Error{"the file name " + ItemId + extention + " is not a plain file name"};
  }
  return path;
}

kribble::Status UIMAnager::SaveWorldData(std::span<const uint8_t> bytes, const std::string& extention,
                                         const std::string& ItemId) {
  const std::string path = TRY(SaveWorldDataTarget(extention, ItemId));
  kribble::Status written = kribble::Storage::WriteAll(path, bytes);
  if (!written) engine().log().Error("SaveWorldData failed: " + written.error());
  return written;
}

void UIMAnager::OnPlayButtonPressed() {
  if (CurrentModIndex < 0 || static_cast<size_t>(CurrentModIndex) >= ModsData.size()) {
    engine().log().Error("OnPlayButtonPressed: there is no mode " + std::to_string(CurrentModIndex));
    return;
  }
  const ItemClassRoot& item = ModsData[CurrentModIndex]->ItemData;
  const std::string path = MobileEnvironmentPath + "/" + item.ItemId + item.ItemExtention;
  engine().log().Info(path);
  OpenWithContentOpener(engine(), path);
}

}  // namespace kribble::app
