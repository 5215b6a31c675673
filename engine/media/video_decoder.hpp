// VideoDecoder: reads the video stream of a local file with FFmpeg and converts frames to RGBA8.
// Used on a video player's worker thread only.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/result.hpp"
#include "engine/media/video_frame.hpp"

namespace kribble {

class VideoDecoder {
 public:
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens a file path (or a file:// URL); other protocols are refused. Blocking reads give up once
  // cancel becomes true.
  static Result<std::unique_ptr<VideoDecoder>> Open(const std::string& url, const std::atomic<bool>* cancel);

  int width() const;
  int height() const;
  double frameRate() const;

  // Decodes the next frame, scaled to frame.width x frame.height (the video's own size when those are 0),
  // into frame.rgba, reusing its storage; frame.time is seconds from the stream's start. False at the end.
  Result<bool> ReadFrame(VideoFrame& frame);
  // Goes back to the first frame.
  Status Rewind();

 private:
  struct Impl;
  explicit VideoDecoder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kribble
