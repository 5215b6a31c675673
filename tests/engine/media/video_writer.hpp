// Small test videos made with FFmpeg's own encoder: one solid colour per frame.
#pragma once

#include <string>
#include <vector>

#include "engine/core/result.hpp"
#include "engine/gfx/texture.hpp"

namespace kribble::testing {

// An MP4 file (MPEG-4 part 2 video, no audio) with one frame per colour, at the given rate.
Status WriteTestVideo(const std::string& path, int width, int height, int framesPerSecond,
                      const std::vector<Color32>& frameColours);

// A WAV file of silence: a media file without any video stream.
void WriteSilentWav(const std::string& path);

}  // namespace kribble::testing
