#include "engine/media/video_player.hpp"

#include <algorithm>

#include "engine/core/class_wide.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/hook_guard.hpp"
#include "engine/core/owned_threads.hpp"
#include "engine/media/video_worker.hpp"

namespace kribble {

namespace {
// The threads of an engine's players, joined when the engine goes: by then every player has told
// its own to stop.
const ClassWide<OwnedThreads> videoThreads;
}  // namespace

VideoPlayer::VideoPlayer() = default;

// A copy (a template's instance) is a fresh player for the same video: no handlers, no worker.
VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : ComponentOf<VideoPlayer>(other), targetTexture(other.targetTexture), isLooping(other.isLooping),
      url_(other.url_) {}

VideoPlayer::~VideoPlayer() {
  DropWorker();
  StopPolling();
}

void VideoPlayer::SetUrl(std::string url) {
  if (url == url_) return;
  Stop();
  url_ = std::move(url);
}

void VideoPlayer::Prepare() {
  if (prepared_) {
    preparedAgain_ = true;
    return;
  }
  if (worker_) return;
  StartPolling();
  if (url_.empty()) {
    // Reported like any other failure, in the next poll step.
    pendingError_ = "no video URL set";
    errorPending_ = true;
    return;
  }
  const int width = targetTexture ? targetTexture->width() : 0;
  const int height = targetTexture ? targetTexture->height() : 0;
  worker_ = std::make_unique<VideoWorker>(videoThreads(engine()), url_, width, height, isLooping);
}

void VideoPlayer::Play() {
  if (worker_ && worker_->finished()) Stop();
  if (playing_) return;
  playing_ = true;
  // Whatever cleared the texture since the frame was shown, playing shows it again at once.
  redrawCurrent_ = true;
  if (!prepared_) Prepare();
}

void VideoPlayer::Stop() {
  DropWorker();
  preparedAgain_ = false;
  prepared_ = false;
  playing_ = false;
  playClock_ = 0;
}

int VideoPlayer::AddPrepareCompleted(PreparedHandler handler) {
  prepared_handlers_.emplace_back(nextHandlerId_, std::move(handler));
  return nextHandlerId_++;
}

int VideoPlayer::AddErrorReceived(ErrorHandler handler) {
  error_handlers_.emplace_back(nextHandlerId_, std::move(handler));
  return nextHandlerId_++;
}

void VideoPlayer::RemovePrepareCompleted(int id) {
  std::erase_if(prepared_handlers_, [id](const auto& entry) { return entry.first == id; });
}

void VideoPlayer::RemoveErrorReceived(int id) {
  std::erase_if(error_handlers_, [id](const auto& entry) { return entry.first == id; });
}

uint64_t VideoPlayer::decodedFrames() const { return worker_ ? worker_->decodedFrames() : 0; }

int VideoPlayer::videoWidth() const { return videoWidth_; }
int VideoPlayer::videoHeight() const { return videoHeight_; }
double VideoPlayer::frameRate() const { return frameRate_; }

void VideoPlayer::OnUpdate() {
  if (!playing_ || !prepared_ || !worker_) return;
  worker_->SetLooping(isLooping);
  if (redrawCurrent_) {
    redrawCurrent_ = false;
    if (const VideoFrame* current = worker_->currentFrame()) ShowFrame(*current);
  }
  // While nobody sees the picture the video rests where it is: its thread, a few frames ahead, waits
  // for them to be taken. It goes on from there once the picture shows.
  if (targetTexture && !targetTexture->shown()) return;
  playClock_ += engine().clock().deltaTime();
  if (const VideoFrame* frame = worker_->TakeDueFrame(playClock_)) {
    ShowFrame(*frame);
  } else if (worker_->finished()) {
    playing_ = false;
  }
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::OnDestroy() {
  DropWorker();
  StopPolling();
  prepared_ = false;
  playing_ = false;
}

void VideoPlayer::DeliverEvents() {
  if (errorPending_) {
    errorPending_ = false;
    RaiseError(pendingError_);
  }
  if (preparedAgain_) {
    preparedAgain_ = false;
    if (prepared_) RaisePrepared();
  }
  while (worker_) {
    std::optional<VideoWorker::Event> event = worker_->TakeEvent();
    if (!event) return;
    if (!event->prepared) {
      RaiseError(event->message);
      continue;
    }
    prepared_ = true;
    videoWidth_ = event->width;
    videoHeight_ = event->height;
    frameRate_ = event->frameRate;
    if (const VideoFrame* first = worker_->TakeNextFrame()) {
      playClock_ = first->time;
      ShowFrame(*first);
    }
    RaisePrepared();
  }
}

void VideoPlayer::RaisePrepared() {
  // Handlers may remove themselves, add others or destroy the player: they run from a copy.
  auto handlers = prepared_handlers_;
  for (auto& entry : handlers) {
    GuardHook(engine().log(), this, "prepare-completed handler", [&] { entry.second(*this); });
  }
}

void VideoPlayer::RaiseError(const std::string& message) {
  DropWorker();
  prepared_ = false;
  playing_ = false;
  engine().log().Warning("VideoPlayer: " + message);
  auto handlers = error_handlers_;
  for (auto& entry : handlers) {
    GuardHook(engine().log(), this, "error handler", [&] { entry.second(*this, message); });
  }
}

void VideoPlayer::ShowFrame(const VideoFrame& frame) {
  if (!targetTexture) return;
  if (frame.width != targetTexture->width() || frame.height != targetTexture->height()) {
    // The texture was resized since decoding started: later frames come at the new size.
    if (worker_) worker_->SetOutputSize(targetTexture->width(), targetTexture->height());
    return;
  }
  if (!targetTexture->isCreated()) targetTexture->Create();
  targetTexture->WritePixels(frame.rgba);
}

void VideoPlayer::StartPolling() {
  if (pollingEngine_) return;
  pollingEngine_ = &engine();
  pollingEngine_->AddPoller(&poller_);
}

void VideoPlayer::StopPolling() {
  if (!pollingEngine_) return;
  pollingEngine_->RemovePoller(&poller_);
  pollingEngine_ = nullptr;
}

void VideoPlayer::DropWorker() { worker_.reset(); }

}  // namespace kribble
