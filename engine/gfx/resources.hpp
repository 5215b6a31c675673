// Resources: textures shipped with the app, loaded by resource path ("Skins/0" is <root>/Skins/0.png).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/result.hpp"
#include "engine/gfx/texture.hpp"

namespace kribble {

class Resources {
 public:
  explicit Resources(std::string root);
  const std::string& root() const { return root_; }

  // The texture at a path without extension (".png", then ".jpg" is tried). A path is refused when it
  // is absolute or climbs out of the root. Loaded textures are shared: the same path gives the same one.
  Result<std::shared_ptr<Texture>> LoadTexture(const std::string& path);
  // A texture already read for a path (the content's skins, read before the first frame), handed out
  // from now on without its file being read again.
  void Add(const std::string& path, std::shared_ptr<Texture> texture) { cache_.insert_or_assign(path, std::move(texture)); }

 private:
  std::string root_;
  std::map<std::string, std::shared_ptr<Texture>> cache_;
};

// Reads and decodes a picture file (PNG or JPEG) at a file system path.
Result<std::shared_ptr<Texture>> LoadTextureFile(const std::string& path);
// What a deferred picture keeps until its pixels are decoded: its path (the file is read again then),
// or the file's bytes, for small pictures whose pixels the main thread reads itself.
enum class PictureBytes { ReadAgain, Kept };
// Reads a picture file and checks its header (format, size, limits) only; the pixels are decoded when
// first used (see Texture::Deferred). Far cheaper for pictures that are not shown at once.
Result<std::shared_ptr<Texture>> LoadTextureFileDeferred(const std::string& path,
                                                         PictureBytes kept = PictureBytes::ReadAgain);

class Engine;
// Decodes a deferred texture on the engine's disk lane (a picture file is read there); the pixels reach
// the texture in a later poll step. Nothing when it needs no decode or one is already on its way.
void DecodeAside(Engine& engine, const std::shared_ptr<Texture>& texture);

}  // namespace kribble
