// VideoPlayer: plays a video file into a render texture; prepares on a worker thread (FFmpeg) and
// reports on the main thread in the frame's poll step. Playback follows the scaled game clock, so a
// frozen game (time scale 0) holds the picture; while the window shows nothing of the target
// texture, playback holds and nothing is decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/backend_poller.hpp"
#include "engine/core/component.hpp"
#include "engine/gfx/render_texture.hpp"

namespace kribble {

class VideoWorker;
struct VideoFrame;

class VideoPlayer final : public ComponentOf<VideoPlayer, Behaviour> {
 public:
  static constexpr const char* kTypeName = "VideoPlayer";
  using PreparedHandler = std::function<void(VideoPlayer& source)>;
  using ErrorHandler = std::function<void(VideoPlayer& source, const std::string& message)>;

  VideoPlayer();
  VideoPlayer(const VideoPlayer& other);
  ~VideoPlayer() override;

  const std::string& url() const { return url_; }
  void SetUrl(std::string url);
  std::shared_ptr<RenderTexture> targetTexture;
  bool isLooping = true;

  // Opens the file and decodes the first frame on a worker thread; prepare-completed or error follows.
  // Every call is answered: on a player that is already prepared, prepare-completed comes again in the
  // next poll step; while a preparation runs, its own event is the answer.
  void Prepare();
  bool isPrepared() const { return prepared_; }
  bool isPlaying() const { return playing_; }
  // Plays from the current frame (prepares first when needed); frames are shown at the video's rate.
  // After a non-looping video has ended, plays it again from the start.
  void Play();
  // Stops and goes back to the start; the next Play or Prepare prepares again. Disabling the player
  // (or deactivating its object) stops it too.
  void Stop();

  // Handlers are kept until removed; each returns an id for removal.
  int AddPrepareCompleted(PreparedHandler handler);
  int AddErrorReceived(ErrorHandler handler);
  void RemovePrepareCompleted(int id);
  void RemoveErrorReceived(int id);
  size_t prepareCompletedCount() const { return prepared_handlers_.size(); }
  size_t errorReceivedCount() const { return error_handlers_.size(); }

  // Frames decoded since the video was last prepared.
  uint64_t decodedFrames() const;

  // Size and frame rate of the prepared video (0 before).
  int videoWidth() const;
  int videoHeight() const;
  double frameRate() const;

 protected:
  void OnUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  class Poller final : public BackendPoller {
   public:
    explicit Poller(VideoPlayer& player) : player_(player) {}
    void Poll() override { player_.DeliverEvents(); }

   private:
    VideoPlayer& player_;
  };

  void DeliverEvents();
  void RaisePrepared();
  void RaiseError(const std::string& message);
  void ShowFrame(const VideoFrame& frame);
  void StartPolling();
  void StopPolling();
  void DropWorker();

  Poller poller_{*this};
  Engine* pollingEngine_ = nullptr;
  std::unique_ptr<VideoWorker> worker_;
  std::string url_;
  std::string pendingError_;
  bool errorPending_ = false;
  bool preparedAgain_ = false;
  bool prepared_ = false;
  bool playing_ = false;
  bool redrawCurrent_ = false;
  double playClock_ = 0;
  int videoWidth_ = 0;
  int videoHeight_ = 0;
  double frameRate_ = 0;
  int nextHandlerId_ = 1;
  std::vector<std::pair<int, PreparedHandler>> prepared_handlers_;
  std::vector<std::pair<int, ErrorHandler>> error_handlers_;
};

}  // namespace kribble
