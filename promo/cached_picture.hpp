// ReadCachedPicture: a cached banner or icon file, decoded into a new texture for the views.
#pragma once

#include <memory>
#include <string>

#include "engine/core/result.hpp"
#include "engine/gfx/texture.hpp"

namespace kribble {
class Engine;
}

namespace FernHollowSdk {

// Reads the file and returns a new texture (2x2, wrap repeat, filter bilinear) at once; the picture is
// decoded on the engine's worker, since a large one would stall a frame, and its own size and pixels
// replace the 2x2 in the poll step that brings it. A file that cannot be read is an error; bytes that
// do not decode leave the 2x2 texture and a warning in the log.
kribble::Result<std::shared_ptr<kribble::Texture>> ReadCachedPicture(kribble::Engine& engine, const std::string& path);

}  // namespace FernHollowSdk
