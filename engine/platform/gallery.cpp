/*
 * Runs a gallery save on the calling thread or on the engine's disk lane. Both ways take the file
 * work from writer() and pass its result to Saved().
 */
#include <memory>
#include <utility>

#include "engine/core/background_task.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/platform/platform.hpp"

namespace kribble {

Result<std::string> Gallery::SaveImage(const Texture& texture, const std::string& album, const std::string& fileName) {
  Result<std::string> saved = writer()(texture, album, fileName);
  Saved(saved, album, fileName);
  return saved;
}

void Gallery::SaveImage(Engine& engine, const Texture& texture, std::string album, std::string fileName,
                        std::function<void(Result<std::string>)> saved) {
  RunInBackground(
      engine, BackgroundLane::Disk,
      [write = writer(), copy = std::make_shared<const Texture>(texture), album, fileName] {
        return write(*copy, album, fileName);
      },
      [this, alive = alive_, album, fileName, saved = std::move(saved)](Result<Result<std::string>> ran) {
        // Tested before this is touched, since the gallery may have gone while the write ran.
        if (!*alive) return;
        // The outer Result says whether the task ran, the inner one whether the save worked; the
        // caller hears one error either way.
        Result<std::string> outcome = ran ? std::move(*ran) : Result<std::string>(Error{ran.error()});
        Saved(outcome, album, fileName);
        if (saved) saved(std::move(outcome));
      });
}

}  // namespace kribble
