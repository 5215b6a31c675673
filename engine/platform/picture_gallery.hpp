// PictureGallery: the gallery as a folder of albums under a pictures directory, PNG files inside.
#pragma once

#include <string>

#include "engine/platform/platform.hpp"

namespace kribble {

class PictureGallery {
 public:
  // An empty directory refuses every save.
  explicit PictureGallery(std::string picturesDirectory) : picturesDirectory_(std::move(picturesDirectory)) {}

  // Writes <pictures>/<album>/<name>.png atomically; the album is created when missing.
  Result<std::string> SaveImage(const Texture& texture, const std::string& album, const std::string& fileName) const;

  // The file name a save would use, extension included, before looking for a free one.
  static Result<std::string> PngFileName(const std::string& fileName);
  const std::string& picturesDirectory() const { return picturesDirectory_; }

 private:
  std::string picturesDirectory_;
};

}  // namespace kribble
