// UIMAnager: the download of the selected mode's add-on file, its storage and the hand-over to the game.
#include "app/content_opener.hpp"
#include "app/sha256.hpp"
#include "app/uim_anager.hpp"
#include "engine/core/engine.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "engine/web/web_request.hpp"

namespace kribble::app {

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
  // The shared bar, percentage and label show this download only while its mode is on show.
  auto selected = [this, &mode] { return CurrentModsData == mode; };

  engine().log().Info("StartLoading");
  engine().log().Info("Download with url : " + mode->ItemData.ItemFilesURL);
  auto request = kribble::WebRequest::Get(engine().Get<kribble::WebClient>(), mode->ItemData.ItemFilesURL);
  request->Send();
  while (!request->isDone()) {
    if (selected()) UpdateDownloadProgress(request->downloadProgress());
    co_await kribble::NextFrame();
  }
  // The bar is full once the transfer is over; a failure below puts it back to 0.
  if (selected()) UpdateDownloadProgress(1);

  if (request->error()) {
    engine().log().Error("Download failed: " + *request->error());
    FailDownload(mode, *request->error());
    co_return;
  }
  std::vector<uint8_t> body = request->TakeBody();
  request.reset();
  if (const auto& expected = mode->ItemData.sha256) {
    const std::string actual = Sha256Hex(body);
    if (actual != *expected) {
      engine().log().Error("Download is damaged: sha256 " + actual + " where " + *expected + " was expected");
      FailDownload(mode, "Download is damaged, please try again");
      co_return;
    }
  }
  kribble::Status saved = SaveWorldData(body, mode->ItemData.ItemExtention, mode->ItemData.ItemId);
  if (!saved) {
    FailDownload(mode, "Could not save the file: " + saved.error());
    co_return;
  }
  mode->isDownloaded = true;
  if (selected()) {
    OnDownloadindex = 2;
    if (downloadInstallText) downloadInstallText->SetText("play");
  }
}

void UIMAnager::FailDownload(const std::shared_ptr<ModDataMain>& mode, const std::string& toast) {
  // A failure must not look like a finished download.
  if (CurrentModsData == mode) UpdateDownloadProgress(0);
  ShowToast(toast);
}

kribble::Status UIMAnager::SaveWorldData(std::span<const uint8_t> bytes, const std::string& extention,
                                         const std::string& ItemId) {
  engine().log().Info("SaveWorldData : ");
  engine().log().Info("extention : " + extention);
  engine().log().Info("ItemId : " + ItemId);
  const std::string path = MobileEnvironmentPath + "/" + ItemId + extention;
  engine().log().Info(path);
  if (!kribble::Storage::IsPlainFileName(ItemId + extention)) {
    engine().log().Error("SaveWorldData: refused the file name " + ItemId + extention);
    return kribble::Error{"the file name " + ItemId + extention + " is not a plain file name"};
  }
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
