/*
 * Saves a texture as a PNG file in an album folder. SaveImage checks the names, encodes the
 * picture, creates the album, looks for a free file name and writes; the first step that fails
 * ends the save with its error.
 */
#include "engine/platform/picture_gallery.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "engine/gfx/texture.hpp"
#include "engine/platform/platform_checks.hpp"
#include "engine/storage/storage.hpp"

namespace kribble {
namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    // The casts matter: tolower is undefined for negative char values.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// Anything at all under that name, a dangling link included, makes it taken.
bool Taken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

constexpr int kMaxNumberedNames = 10000;

}  // namespace

Result<std::string> PictureGallery::PngFileName(const std::string& fileName) {
  if (EndsWithIgnoringCase(fileName, ".jpg") || EndsWithIgnoringCase(fileName, ".jpeg")) {
    return Error{"JPEG is not supported"};
  }
  std::string name = fileName.ends_with(".png") ? fileName : fileName + ".png";
  // Checks the name as given, because the added extension would hide a bad one: an empty name
  // would become ".png" and pass.
  TRY(CheckGalleryComponent(fileName, "file name"));
  return name;
}

Result<std::string> PictureGallery::SaveImage(const Texture& texture, const std::string& album,
                                              const std::string& fileName) const {
  if (picturesDirectory_.empty()) return Error{"no pictures directory to save into"};
  TRY(CheckGalleryComponent(album, "album"));
  const std::string name = TRY(PngFileName(fileName));

  // Encoded before the album is created, so a failed encoding leaves no new folder behind.
  auto png = texture.EncodePng();
  if (!png) return Error{"cannot encode the picture: " + png.error()};

  std::string albumDirectory = picturesDirectory_ + "/" + album;
  TRY(Storage::CreateDirectories(albumDirectory));

  // PngFileName guarantees the ".png" ending, so four characters can be cut off blindly.
  std::string stem = name.substr(0, name.size() - 4);
  std::string path = albumDirectory + "/" + name;
  // With "cat.png" and "cat (1).png" taken, the second round settles on "cat (2).png". The search
  // gives up once number 10000 is taken as well.
  for (int n = 1; Taken(path); ++n) {
    if (n > kMaxNumberedNames) return Error{"no free name for " + name + " in " + albumDirectory};
    path = albumDirectory + "/" + stem + " (" + std::to_string(n) + ").png";
  }
  TRY(Storage::WriteAll(path, *png));
  return path;
}

}  // namespace kribble
