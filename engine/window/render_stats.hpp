// RenderStats: counters of the scene renderer, for tests and benchmarks.
#pragma once

#include <cstdint>

namespace kribble {

struct RenderStats {
  uint64_t frames = 0;               // drawn or not
  uint64_t recordedFrames = 0;       // of those, the ones whose draw list was built (something changed)
  uint64_t drawnFrames = 0;
  uint64_t skippedFrames = 0;        // same as the frame on screen, not drawn
  uint64_t textureUploads = 0;      // engine textures sent to the GPU, in total
  uint64_t renderTextureUploads = 0;  // of those, render textures (video frames)
  uint64_t textRasterisations = 0;  // texts laid out and sent to the GPU, in total
  int drawCalls = 0;                // in the last drawn frame
  int modelParts = 0;               // body part boxes drawn in the last drawn frame (each layer counts)
};

}  // namespace kribble
