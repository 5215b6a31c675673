/*
 * Keeps one GL texture per engine texture, found by address, and uploads it again only when the
 * version differs. Prepare stamps an entry with the frame and Sweep judges its age by that stamp,
 * so both need the same frame counter. The GL context must be current for both and for the
 * destructor.
 */
#include "engine/window/gpu_textures.hpp"

#include "engine/gfx/render_texture.hpp"

namespace kribble {

namespace {
// An entry last used in frame 400 stays at frame 1000, as 600 is not more than 600, and may go at
// 1001.
constexpr uint64_t kUnusedFrames = 600;
}

GpuTextures::~GpuTextures() {
  for (auto& [texture, entry] : entries_) glDeleteTextures(1, &entry.id);
}

GLuint GpuTextures::Prepare(const std::shared_ptr<Texture>& texture, uint64_t frame) {
  auto [it, added] = entries_.try_emplace(texture.get());
  Entry& entry = it->second;
  if (!added && entry.owner.expired()) {
    // Another texture now lives at this address.
    entry.version = 0;
  }
  entry.owner = texture;
  entry.lastUsed = frame;
  if (!entry.id) glGenTextures(1, &entry.id);
  // This path binds nothing; only an upload binds the texture, on the active unit.
  if (entry.version == texture->version()) return entry.id;
  // Until a deferred picture's pixels arrive it draws as nothing.
  const bool waiting = decodeAside_ && *decodeAside_ && !texture->pixelsDecoded();
  if (waiting) (*decodeAside_)(texture);

  glBindTexture(GL_TEXTURE_2D, entry.id);
  GLint filter = texture->filter() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  GLint wrap = texture->wrap() == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  bool empty = waiting || texture->width() == 0 || texture->height() == 0 || texture->pixels().empty();
  static const uint8_t kClear[4] = {0, 0, 0, 0};
  // A single transparent texel takes the place of pixels that are missing or not yet decoded.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, empty ? 1 : texture->width(), empty ? 1 : texture->height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, empty ? kClear : texture->pixels().data());
  // At 0 the entry differs from any nonzero version, so the next Prepare tries again.
  entry.version = waiting ? 0 : texture->version();
  if (waiting) return entry.id;
  // Must follow glTexImage2D, which has copied the pixels by the time it returns.
  entry.only = texture->LetGoOfPixels();
  ++uploads_;
  if (dynamic_cast<const RenderTexture*>(texture.get())) ++renderTextureUploads_;
  return entry.id;
}

void GpuTextures::Sweep(uint64_t frame) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = it->second;
    // A copy that is the pixels' only one stays while its texture does, so a picture shown again
    // needs no decode.
    if (entry.owner.expired() || (frame - entry.lastUsed > kUnusedFrames && !entry.only)) {
      glDeleteTextures(1, &entry.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kribble
