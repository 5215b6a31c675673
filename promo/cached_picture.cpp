#include "promo/cached_picture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/background_task.hpp"
#include "engine/core/engine.hpp"
#include "engine/gfx/decoded_image.hpp"
#include "engine/storage/storage.hpp"

namespace FernHollowSdk {
namespace {

// Seconds a decoded picture waits to be drawn before it lets go of its pixels.
constexpr double kUnshownFor = 1.0;

// Whether the file can be read, told at once without reading it: the same errors a read would give.
kribble::Status CheckReadable(const std::string& path) {
  if (::access(path.c_str(), R_OK) != 0) return kribble::Error{"cannot open " + path + ": " + std::strerror(errno)};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return kribble::Error{"cannot read " + path + ": " + std::strerror(EISDIR)};
  }
  return {};
}

void Decode(kribble::Engine& engine, std::shared_ptr<kribble::Texture> texture, std::string path,
            std::vector<uint8_t> bytes, OnBrokenPicture onBroken) {
  const bool empty = bytes.empty();
  kribble::RunInBackground(
      engine, [bytes = std::move(bytes)] { return kribble::DecodePicture(bytes); },
      [texture, engine = &engine, log = &engine.log(), path, empty,
       onBroken = std::move(onBroken)](kribble::Result<kribble::Result<kribble::DecodedImage>> decoded) {
        if (decoded && *decoded) {
          texture->SetPixels((*decoded)->width, (*decoded)->height, std::move((*decoded)->rgba));
          // Once on the GPU, the pixels live there only; the cached file brings them back if need be.
          texture->SetPixelsDroppedOnceUploaded([path]() -> kribble::Result<kribble::DecodedImage> {
            std::vector<uint8_t> bytes = TRY(kribble::Storage::ReadAll(path));
            return kribble::DecodePicture(bytes);
          });
          // One not shown by then (another app's, in a list not open) does not keep its pixels
          // meanwhile: drawn later, it is read again on the disk lane.
          engine->timedCalls().Schedule(nullptr, engine->clock().preciseTime(), kUnshownFor, 0,
                                        [weak = std::weak_ptr<kribble::Texture>(texture)] {
                                          if (auto unshown = weak.lock(); unshown && unshown->pixelsDecoded()) {
                                            unshown->LetGoOfPixels();
                                          }
                                        });
          return;
        }
        log->Warning("could not decode " + path + ": " + (decoded ? decoded->error() : decoded.error()));
        // Only the bytes are to blame: a task that did not run says nothing of the file.
        if (decoded && onBroken) onBroken(empty ? "it is empty" : "it does not decode");
      });
}

}  // namespace

kribble::Result<std::shared_ptr<kribble::Texture>> ReadCachedPicture(kribble::Engine& engine, const std::string& path,
                                                                     OnBrokenPicture onBroken) {
  if (kribble::Status readable = CheckReadable(path); !readable) return kribble::Error{readable.error()};
  auto texture = std::make_shared<kribble::Texture>(2, 2);
  texture->SetWrap(kribble::WrapMode::Repeat);
  texture->SetFilter(kribble::FilterMode::Bilinear);
  kribble::RunInBackground(
      engine, kribble::BackgroundLane::Disk, [path] { return kribble::Storage::ReadAll(path); },
      [&engine, texture, path,
       onBroken = std::move(onBroken)](kribble::Result<kribble::Result<std::vector<uint8_t>>> read) mutable {
        if (read && *read) return Decode(engine, texture, path, std::move(**read), std::move(onBroken));
        engine.log().Error(read ? read->error() : read.error());
      });
  return texture;
}

}  // namespace FernHollowSdk
