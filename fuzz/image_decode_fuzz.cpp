// Fuzz target: picture decoding must fail cleanly, never crash, and leave a failed texture untouched;
// the header check agrees with the decoder: what decodes passes it with the same size, and what it
// refuses does not decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/gfx/texture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kribble::Texture texture(2, 1);
  texture.SetPixel(1, 0, {1, 2, 3, 4});
  const uint64_t version = texture.version();
  kribble::Status status = texture.Decode(std::span<const uint8_t>(data, size));
  kribble::Result<kribble::PictureSize> header = kribble::ReadPictureSize(std::span<const uint8_t>(data, size));
  if (status.ok() && (!header.ok() || header->width != texture.width() || header->height != texture.height())) {
    std::abort();
  }
  if (status.ok()) {
    if (texture.pixels().size() != size_t(texture.width()) * size_t(texture.height()) * 4) std::abort();
    // Whatever decodes must encode again.
    if (!texture.EncodePng().ok()) std::abort();
  } else if (texture.width() != 2 || texture.height() != 1 || texture.version() != version ||
             texture.GetPixel(1, 0) != kribble::Color32{1, 2, 3, 4}) {
    std::abort();
  }
  return 0;
}
