/*
 * Checks that the file is there before handing its path to the platform's opener. A missing file
 * and a failed open both end as logged errors; the caller gets no result.
 */
#include "app/content_opener.hpp"

#include "engine/core/engine.hpp"
#include "engine/platform/platform.hpp"
#include "engine/storage/storage.hpp"

namespace kribble::app {

void OpenWithContentOpener(kribble::Engine& engine, const std::string& path) {
  if (path.empty() || !kribble::Storage::Exists(path)) {
    engine.log().Error("File does not exist at path or permission denied: " + path);
    return;
  }
  kribble::Status opened = engine.Get<kribble::Platform>().files->OpenFile(path);
  if (!opened) engine.log().Error("The file could not be opened: " + opened.error());
}

}  // namespace kribble::app
