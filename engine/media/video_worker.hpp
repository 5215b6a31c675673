// VideoWorker: the thread behind a video player. It opens the file, decodes the first frame, then keeps
// a few frames decoded ahead; the player takes its events and frames on the main thread. The thread
// belongs to an OwnedThreads (the engine's, for players), which joins it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/result.hpp"
#include "engine/media/video_frame.hpp"

namespace kribble {

class OwnedThreads;
class VideoDecoder;

class VideoWorker {
 public:
  static constexpr size_t kFramesAhead = 3;

  struct Event {
    bool prepared = false;  // otherwise an error
    int width = 0;
    int height = 0;
    double frameRate = 0;
    std::string message;
  };

  // Frames are scaled to outWidth x outHeight; 0 keeps the video's own size.
  VideoWorker(OwnedThreads& threads, std::string url, int outWidth, int outHeight, bool looping);
  // Tells the thread to stop and lets it wind down, so the main thread never waits on a read or a
  // decode; the thread owns what it still uses, and its owner joins it.
  ~VideoWorker();
  VideoWorker(const VideoWorker&) = delete;
  VideoWorker& operator=(const VideoWorker&) = delete;

  // ---- Main thread
  std::optional<Event> TakeEvent();
  void SetLooping(bool looping);
  // Frames decoded from now on get this size.
  void SetOutputSize(int width, int height);
  // Drops frames that are overtaken and returns the newest one due at time, or nullptr when none is
  // due yet. The frame stays valid until the next call.
  const VideoFrame* TakeDueFrame(double time);
  // The oldest decoded frame whatever its time, or nullptr when none is decoded yet.
  const VideoFrame* TakeNextFrame();
  // The frame handed out last, if any.
  const VideoFrame* currentFrame() const { return hasCurrent_ ? &current_ : nullptr; }
  // The stream has ended without looping and every frame was handed out.
  bool finished() const;
  // Frames the thread has decoded so far.
  uint64_t decodedFrames() const;

  // Worker threads still running in this process, stopped ones included until they have wound down.
  static int runningThreads();

 private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared);
  static void Fail(Shared& shared, std::string message);
  static Result<double> DecodeFirstFrame(Shared& shared, VideoDecoder& decoder);
  static void DecodeAhead(Shared& shared, VideoDecoder& decoder, double lastTime);
  static bool TakeFrameSlot(Shared& shared, VideoFrame& frame);

  std::shared_ptr<Shared> shared_;
  VideoFrame current_;
  bool hasCurrent_ = false;
};

}  // namespace kribble
