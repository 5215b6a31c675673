#include "promo/cached_picture.hpp"

#include "engine/core/background_task.hpp"
#include "engine/core/engine.hpp"
#include "engine/gfx/decoded_image.hpp"
#include "engine/storage/storage.hpp"

namespace FernHollowSdk {

kribble::Result<std::shared_ptr<kribble::Texture>> ReadCachedPicture(kribble::Engine& engine, const std::string& path) {
  auto bytes = kribble::Storage::ReadAll(path);
  if (!bytes) return kribble::Error{bytes.error()};
  auto texture = std::make_shared<kribble::Texture>(2, 2);
  texture->SetWrap(kribble::WrapMode::Repeat);
  texture->SetFilter(kribble::FilterMode::Bilinear);
  kribble::RunInBackground(
      engine, [bytes = std::move(*bytes)] { return kribble::DecodePicture(bytes); },
      [texture, log = &engine.log(), path](kribble::Result<kribble::Result<kribble::DecodedImage>> decoded) {
        if (decoded && *decoded) {
          texture->SetPixels((*decoded)->width, (*decoded)->height, std::move((*decoded)->rgba));
          return;
        }
        log->Warning("could not decode " + path + ": " + (decoded ? decoded->error() : decoded.error()));
      });
  return texture;
}

}  // namespace FernHollowSdk
