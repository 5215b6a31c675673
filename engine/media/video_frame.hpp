// VideoFrame: one decoded picture of a video, RGBA8 rows from the top, with its presentation time.
#pragma once

#include <cstdint>
#include <vector>

namespace kribble {

struct VideoFrame {
  int width = 0;
  int height = 0;
  double time = 0;  // seconds since the start of playback, growing across loops
  std::vector<uint8_t> rgba;
};

}  // namespace kribble
