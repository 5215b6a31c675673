// PNG reading (every colour type to RGBA8) and RGBA8 writing over libpng.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/result.hpp"
#include "engine/gfx/decoded_image.hpp"

namespace kribble {

bool LooksLikePng(std::span<const uint8_t> bytes);
// The size of a PNG after every check DecodePng makes before it decodes the pixels.
Result<PictureSize> ReadPngSize(std::span<const uint8_t> bytes);
Result<DecodedImage> DecodePng(std::span<const uint8_t> bytes);
// rgba holds width * height pixels, rows from the top.
Result<std::vector<uint8_t>> EncodePng(int width, int height, std::span<const uint8_t> rgba);

}  // namespace kribble
