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

// The colours the tests' videos are made of, and whether a decoded pixel is one of them (the codec
// shifts them a little).
inline constexpr Color32 kVideoRed{230, 20, 20, 255};
inline constexpr Color32 kVideoGreen{20, 220, 30, 255};
inline constexpr Color32 kVideoBlue{20, 30, 220, 255};
bool NearVideoColour(Color32 decoded, Color32 colour);

// A WAV file of silence: a media file without any video stream.
void WriteSilentWav(const std::string& path);

}  // namespace kribble::testing
