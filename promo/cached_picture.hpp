// ReadCachedPicture: a cached banner or icon file decoded into a new texture for the views.
#pragma once

#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/result.hpp"
#include "engine/gfx/texture.hpp"

namespace FernHollowSdk {

// Reads the file and decodes it into a new texture (2x2 until the picture's own size replaces it),
// wrap repeat, filter bilinear. A file that cannot be read is an error; bytes that do not decode
// leave the 2x2 texture and a warning in the log.
kribble::Result<std::shared_ptr<kribble::Texture>> ReadCachedPicture(kribble::Log& log, const std::string& path);

}  // namespace FernHollowSdk
