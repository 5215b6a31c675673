/*
 * Drives one video panel from the choice of a cached video to its playback. When data arrives, an
 * entry is selected and set up: buttons and player handlers are wired, then LoadVideo hands the
 * cached file's path to the player and asks it to prepare. The player answers through events: a
 * prepared video is played and shown, while an error starts a retry routine and, separately, a
 * check of the cached file that may have the manager fetch it again. The steps share
 * _currentCrossPromoAsset, which must be set before LoadVideo runs.
 */
#include "promo/fh_crosspromo.hpp"

#include <array>
#include <cassert>
#include <fstream>
#include <optional>
#include <string_view>

#include "engine/core/background_task.hpp"
#include "engine/core/engine.hpp"
#include "engine/storage/storage.hpp"
#include "promo/cache_file_name.hpp"

namespace FernHollowSdk {
namespace {

// Why a cached video that did not play is to blame: empty, or not begun with an MP4 file's first box.
// One that begins well is kept, since the player may fail on it for reasons of its own.
std::optional<std::string> BrokenVideo(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened is not called broken, so it causes no new download.
  if (!file) return std::nullopt;
  std::array<char, 8> head{};
  file.read(head.data(), head.size());
  const auto got = static_cast<size_t>(file.gcount());
  if (got == 0) return "it is empty";
  // An MP4 box starts with a four-byte size and then its four-letter type, so the type is at bytes
  // 4 to 7. A file of five bytes gives an empty type here, matches no box and is reported as not
  // an MP4 video.
  const std::string_view type(head.data() + 4, got == head.size() ? 4 : 0);
  for (std::string_view box : {"ftyp", "moov", "mdat", "free", "skip", "wide"}) {
    if (type == box) return std::nullopt;
  }
  return "it is not an MP4 video";
}

}  // namespace

void FHCrosspromo::OnEnable() {
  EnableSingleEntryView(this, &FHCrosspromo::CrossPromoDataAarrived, _container.get(), _videoContent.get());
}

void FHCrosspromo::OnDisable() { UnfollowDataArrive(this, &FHCrosspromo::CrossPromoDataAarrived); }

// The buttons lose all their listeners, whoever added them; the player loses only the two handlers
// this panel added, by their ids.
void FHCrosspromo::OnDestroy() {
  if (_containerButton) _containerButton->RemoveAllListeners();
  if (_playButton) _playButton->RemoveAllListeners();
  UnsubscribePlayer();
}

void FHCrosspromo::CrossPromoDataAarrived() {
  SelectAndSetUp(this, &FHCrosspromo::GiveMeCrossPromoVideoIndex, &FHCrosspromo::SetUpCrosspromo, "No video Prepared");
}

int FHCrosspromo::GiveMeCrossPromoVideoIndex() {
  // The type must equal CrosspromoType exactly, letter case included.
  return PickCachedEntry(CurrentVideoIndex, [this](const FHCrossPromoAsset& entry) {
    // An entry without a type is not of the type "": the panel's type is always a text.
    return entry.isVideoDownloaded && entry.appvideotype && *entry.appvideotype == CrosspromoType;
  });
}

void FHCrosspromo::SetUpCrosspromo() {
  engine().log().Error("SetUpCrosspromo");
  WireButtons(this, _containerButton.get(), _playButton.get());
  // Looked up anew at each set-up; without a player the panel still shows its container and the
  // app's name.
  _videoPlayer = _videoPlayerObject ? _videoPlayerObject->GetComponent<kribble::VideoPlayer>() : nullptr;
  if (_videoContent) _videoContent->SetTexture(_renderTexture);
  if (_videoPlayer) {
    _videoPlayer->targetTexture = _renderTexture;
    // For a different player the old one is unsubscribed first, because the ids kept in wiring_
    // belong to it and are overwritten below.
    if (wiring_.player != _videoPlayer.get()) {
      UnsubscribePlayer();
      kribble::Ref<FHCrosspromo> self(this);
      wiring_.errorId = _videoPlayer->AddErrorReceived([self](kribble::VideoPlayer& source, const std::string& message) {
        if (self) self->OnErrorReceived(source, message);
      });
      wiring_.preparedId = _videoPlayer->AddPrepareCompleted([self](kribble::VideoPlayer& source) {
        if (self) self->OnVideoPrepared(source);
      });
      wiring_.player = _videoPlayer;
    }
  }
  if (_renderTexture) _renderTexture->Create();
  LoadVideo();
}

// Clearing the record makes a second call do nothing, and makes the next set-up add the handlers
// again.
void FHCrosspromo::UnsubscribePlayer() {
  if (kribble::VideoPlayer* player = wiring_.player.get()) {
    player->RemoveErrorReceived(wiring_.errorId);
    player->RemovePrepareCompleted(wiring_.preparedId);
  }
  wiring_.player = nullptr;
}

void FHCrosspromo::LoadVideo() {
  assert(_currentCrossPromoAsset && "LoadVideo needs an entry chosen by the selection");
  const std::string path = CachePath(engine().Get<kribble::Storage>().dataDirectory(), *_currentCrossPromoAsset,
                                     MediaKind::Video);
  engine().log().Info("Load video" + path);
  if (_videoPlayer) _videoPlayer->SetUrl(path);
  if (_gameName) _gameName->SetText(_currentCrossPromoAsset->appname.value_or(""));
  if (_container) _container->SetActive(true);
  // Prepare comes last, once the handlers, target texture and path are in place; its outcome
  // arrives in OnVideoPrepared or OnErrorReceived.
  if (_videoPlayer) _videoPlayer->Prepare();
}

void FHCrosspromo::OnVideoPrepared(kribble::VideoPlayer& source) {
  engine().log().Error("Video Prepared");
  // Done before Play, so that what the texture held from an earlier video is dropped before new
  // frames are drawn.
  CleanTexture();
  source.Play();
  if (_videoContent) _videoContent->object().SetActive(true);
}

void FHCrosspromo::OnErrorReceived(kribble::VideoPlayer&, const std::string&) {
  // The retry waits for the panel; it cannot run on a panel that is not in the scene.
  if (object().activeInHierarchy()) StartRoutine(PlayNextVideo());
  engine().log().Error("Error recieved ");
  FernHollowSdkManager* manager = FernHollowSdkManager::Instance(engine()).get();
  if (!manager || !_currentCrossPromoAsset) return;
  // Path and entry are taken now and handed to the task, since the panel may have chosen another
  // entry, or be gone, by the time the check ends.
  const std::string path = CachePath(engine().Get<kribble::Storage>().dataDirectory(), *_currentCrossPromoAsset,
                                     MediaKind::Video);
  // The file's head is read on the disk lane; the manager is asked once it is known.
  kribble::RunInBackground(
      engine(), kribble::BackgroundLane::Disk, [path] { return BrokenVideo(path); },
      [engine = &engine(), entry = _currentCrossPromoAsset](const kribble::Result<std::optional<std::string>>& why) {
        // The manager is looked up again because it may have gone while the file was read.
        FernHollowSdkManager* manager = FernHollowSdkManager::Instance(*engine).get();
        // Three things must hold: a manager, a check that ran, and a reason found by it. A file
        // that begins like an MP4 gives no reason and stays in the cache. The manager fetches a
        // given file name again at most once in a launch.
        if (manager && why.ok() && *why) manager->RefetchBrokenMedium(MediaKind::Video, *entry, **why);
      });
}

void FHCrosspromo::CleanTexture() {
  if (!_renderTexture) return;
  _renderTexture->Release();
  _renderTexture->DiscardContents();
}

// Only asks for preparation; playback itself starts in OnVideoPrepared. A player without a url, or
// one already prepared or playing, is left alone.
void FHCrosspromo::Play() {
  kribble::VideoPlayer* player = _videoPlayer.get();
  if (player && !player->url().empty() && !player->isPlaying() && !player->isPrepared()) player->Prepare();
}

void FHCrosspromo::OnClickEvent() {
  if (_currentCrossPromoAsset) OpenStorePage(*_currentCrossPromoAsset);
}

kribble::Routine FHCrosspromo::PlayNextVideo() {
  while (!DidLoad) co_await kribble::NextFrame{};
  while (!isActiveAndEnabled()) co_await kribble::NextFrame{};
  kribble::Routine next = LoadNextVideo();
  co_await next;
  // Checked once more because the panel may have been disabled during the frame waited above.
  if (isActiveAndEnabled()) Play();
}

kribble::Routine FHCrosspromo::LoadNextVideo() { co_await kribble::NextFrame{}; }

}  // namespace FernHollowSdk
