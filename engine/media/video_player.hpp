// VideoPlayer: plays a video file into a render texture; prepares on a worker thread (FFmpeg) and
// reports on the main thread in the frame's poll step.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/gfx/render_texture.hpp"

namespace kribble {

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
  void Prepare();
  bool isPrepared() const { return prepared_; }
  bool isPlaying() const { return playing_; }
  // Plays from the current frame (prepares first when needed); frames are shown at the video's rate.
  void Play();
  void Stop();

  // Handlers are kept until removed; each returns an id for removal.
  int AddPrepareCompleted(PreparedHandler handler);
  int AddErrorReceived(ErrorHandler handler);
  void RemovePrepareCompleted(int id);
  void RemoveErrorReceived(int id);
  size_t prepareCompletedCount() const { return prepared_handlers_.size(); }
  size_t errorReceivedCount() const { return error_handlers_.size(); }

  // Size and frame rate of the prepared video.
  int videoWidth() const;
  int videoHeight() const;
  double frameRate() const;

 protected:
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  struct Worker;
  std::shared_ptr<Worker> worker_;
  std::string url_;
  bool prepared_ = false;
  bool playing_ = false;
  double playClock_ = 0;
  int nextHandlerId_ = 1;
  std::vector<std::pair<int, PreparedHandler>> prepared_handlers_;
  std::vector<std::pair<int, ErrorHandler>> error_handlers_;
};

}  // namespace kribble
