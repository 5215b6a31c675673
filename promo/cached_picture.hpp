// ReadCachedPicture: a cached banner or icon file, decoded into a new texture for the views.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/result.hpp"
#include "engine/gfx/texture.hpp"

namespace kribble {
class Engine;
}

namespace FernHollowSdk {

// Returns a new texture (2x2, wrap repeat, filter bilinear) at once; the file is read on the engine's
// disk lane and the picture decoded on its compute lane, since a large one would stall a frame, and
// its own size and pixels replace the 2x2 in the poll step that brings them. A file that cannot be
// read is an error at once (a read that fails later is logged as one); bytes that do not decode leave
// the 2x2 texture and a warning in the log, and then onBroken hears why (on the main thread).
using OnBrokenPicture = std::function<void(const std::string& why)>;
kribble::Result<std::shared_ptr<kribble::Texture>> ReadCachedPicture(kribble::Engine& engine, const std::string& path,
                                                                     OnBrokenPicture onBroken = {});

}  // namespace FernHollowSdk
