// DecodedImage: what a picture codec hands back, and the largest picture the codecs accept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

// Pictures past these are refused before any pixel memory is taken, so a hostile header cannot make
// the app allocate gigabytes.
inline constexpr int kMaxPictureDimension = 8192;
inline constexpr size_t kMaxPicturePixels = size_t{16} << 20;  // 16 megapixels, 64 MiB of RGBA

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows from the top
};

struct PictureSize {
  int width = 0;
  int height = 0;
};

// True when a picture of this size fits the limits above.
inline bool PictureSizeAllowed(long long width, long long height) {
  if (width <= 0 || height <= 0 || width > kMaxPictureDimension || height > kMaxPictureDimension) return false;
  return static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <= kMaxPicturePixels;
}

// A PNG or JPEG picture decoded to RGBA8; touches nothing shared, so any thread may call it.
Result<DecodedImage> DecodePicture(std::span<const uint8_t> bytes);
// Reads only the header of a PNG or JPEG picture, with every check made before its pixels are
// decoded; much cheaper than DecodePicture, which may still fail on broken pixel data.
Result<PictureSize> ReadPictureSize(std::span<const uint8_t> bytes);

}  // namespace kribble
