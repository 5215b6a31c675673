#include "promo/cached_picture.hpp"

#include "engine/storage/storage.hpp"

namespace FernHollowSdk {

kribble::Result<std::shared_ptr<kribble::Texture>> ReadCachedPicture(kribble::Log& log, const std::string& path) {
  auto bytes = kribble::Storage::ReadAll(path);
  if (!bytes) return kribble::Error{bytes.error()};
  auto texture = std::make_shared<kribble::Texture>(2, 2);
  kribble::Status decoded = texture->Decode(*bytes);
  if (!decoded) log.Warning("could not decode " + path + ": " + decoded.error());
  texture->SetWrap(kribble::WrapMode::Repeat);
  texture->SetFilter(kribble::FilterMode::Bilinear);
  return texture;
}

}  // namespace FernHollowSdk
