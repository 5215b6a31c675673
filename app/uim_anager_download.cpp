// UIMAnager: the download of the selected mode's add-on file, its storage and the hand-over to the game.
//
// The body streams to a partial file beside the target on the web worker, hashed on the way, and is
// committed on the disk lane (engine/web's DownloadFile); the routine only watches and tries a
// transient failure again, so no step of a download runs in a frame.
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/content_opener.hpp"
#include "app/uim_anager.hpp"
#include "engine/core/background_task.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/general_float_format.hpp"
#include "engine/core/wait_for_task.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/file_download.hpp"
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
  kribble::FileDownload got{kribble::FileDownload::Outcome::NotStored, "the file name is not a plain file name", nullptr};
  if (kribble::Storage::IsPlainFileName(item.ItemId + item.ItemExtention)) got = co_await TransferDownload(mode, path);
  // The bar is full once the file is in place or the download has failed for good, in the frame of
  // SaveWorldData's lines and "play", so that no press sees a full bar on a file still moving into
  // place; a failure below puts it back to 0.
  if (CurrentModsData == mode) UpdateDownloadProgress(1);
  switch (got.outcome) {
    case kribble::FileDownload::Outcome::TransferFailed:
      engine().log().Error("Download failed: " + got.error);
      FailDownload(mode, got.error);
      break;
    case kribble::FileDownload::Outcome::Damaged:
      engine().log().Error("Download is damaged: sha256 " + got.request->sha256() + " where " + *item.sha256 +
                           " was expected");
      FailDownload(mode, "Download is damaged, please try again");
      break;
    case kribble::FileDownload::Outcome::NotStored:
      FinishDownload(mode, kribble::Error{got.error});
      break;
    case kribble::FileDownload::Outcome::Stored:
      FinishDownload(mode, kribble::Status{});
      break;
  }
}

kribble::RoutineOf<kribble::FileDownload> UIMAnager::TransferDownload(std::shared_ptr<ModDataMain> mode,
                                                                      std::string path) {
  const ItemClassRoot& item = mode->ItemData;
  for (int attempt = 0;; ++attempt) {
    // A named local: g++ 12 destroys a temporary in a co_await expression twice.
    kribble::FileDownloadOptions download{
        .url = item.ItemFilesURL,
        .target = path,
        .bodyLimit = AddOnBodyLimit,
        .resumable = true,
        .sha256 = item.sha256,
        .onProgress =
            [this, mode, attempt](const kribble::WebRequest& request) {
              // The shared bar, percentage and label show this download only while its mode is on show.
              // A new try reads 0 until the worker has found the kept part: the bar keeps its place till
              // then. A whole body is not shown before it is in place.
              const float progress = request.downloadProgress();
              const bool known = attempt == 0 || progress > 0;
              if (CurrentModsData == mode && known && progress < 1) UpdateDownloadProgress(progress);
            },
        .commit = &lastCommit_};
    kribble::FileDownload got = co_await kribble::DownloadFile(engine(), std::move(download));
    const std::optional<double> pause =
        got.outcome == kribble::FileDownload::Outcome::TransferFailed ? RetryPause(*got.request, attempt) : std::nullopt;
    if (!pause) co_return got;
    engine().log().Warning("Download interrupted (" + got.error + "), trying again in " +
                           kribble::FormatGeneralFloat(static_cast<float>(std::round(*pause * 10.0) / 10.0)) + " s");
    if (*pause > 0) {
      co_await kribble::WaitRealSeconds(static_cast<float>(*pause));
    } else {
      co_await kribble::NextFrame();
    }
  }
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

kribble::RoutineOf<kribble::Status> UIMAnager::SaveWorldData(std::vector<uint8_t> bytes, std::string extention,
                                                             std::string ItemId) {
  kribble::Result<std::string> path = SaveWorldDataTarget(extention, ItemId);
  if (!path) co_return kribble::Error{path.error()};
  auto write = kribble::RunInBackground(engine(), kribble::BackgroundLane::Disk,
                                        [path = std::move(*path), bytes = std::move(bytes)] {
                                          return kribble::Storage::WriteAll(path, std::span<const uint8_t>(bytes));
                                        });
  co_await kribble::WaitForTask(write);
  kribble::Status written = write.Take();
  if (!written) engine().log().Error("SaveWorldData failed: " + written.error());
  co_return written;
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
