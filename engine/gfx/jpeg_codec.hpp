// JPEG reading over libjpeg-turbo: colour, grey and CMYK pictures to RGBA8.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/result.hpp"
#include "engine/gfx/decoded_image.hpp"

namespace kribble {

bool LooksLikeJpeg(std::span<const uint8_t> bytes);
// The size of a JPEG after every check DecodeJpeg makes before it decodes the pixels.
Result<PictureSize> ReadJpegSize(std::span<const uint8_t> bytes);
Result<DecodedImage> DecodeJpeg(std::span<const uint8_t> bytes);

}  // namespace kribble
