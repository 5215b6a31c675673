// Texture's picture decoding and encoding; the formats themselves live in png_codec and jpeg_codec.
#include "engine/gfx/jpeg_codec.hpp"
#include "engine/gfx/png_codec.hpp"
#include "engine/gfx/texture.hpp"

namespace kribble {

// The bytes choose the decoder, not the file's extension, so a JPEG stored under a .png name still
// decodes.
Result<DecodedImage> DecodePicture(std::span<const uint8_t> bytes) {
  return LooksLikePng(bytes)    ? DecodePng(bytes)
         : LooksLikeJpeg(bytes) ? DecodeJpeg(bytes)
                                : Result<DecodedImage>(Error{"not a PNG or JPEG picture"});
}

// Asks in the same order as DecodePicture: a deferred texture takes its size from here, and Apply
// rejects pixels of another size.
Result<PictureSize> ReadPictureSize(std::span<const uint8_t> bytes) {
  return LooksLikePng(bytes)    ? ReadPngSize(bytes)
         : LooksLikeJpeg(bytes) ? ReadJpegSize(bytes)
                                : Result<PictureSize>(Error{"not a PNG or JPEG picture"});
}

Status Texture::Decode(std::span<const uint8_t> bytes) {
  DecodeIfDeferred();
  DecodedImage image = TRY(DecodePicture(bytes));
  SetPixels(image.width, image.height, std::move(image.rgba));
  return Status::Ok();
}

Result<std::vector<uint8_t>> Texture::EncodePng() const {
  // pixels_ is read directly below; without this a deferred picture would pass an empty buffer
  // along with its full size.
  DecodeIfDeferred();
  return kribble::EncodePng(width_, height_, pixels_);
}

}  // namespace kribble
