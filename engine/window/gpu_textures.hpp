// GpuTextures: the GL copies of engine textures, uploaded only when a texture's version changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/gfx/texture.hpp"
#include "engine/window/gl_functions.hpp"

namespace kribble {

class GpuTextures {
 public:
  using DecodeAside = std::function<void(const std::shared_ptr<Texture>&)>;
  // decodeAside (see RendererOptions), read at each upload; none or empty: a deferred picture is
  // decoded where it is first uploaded.
  explicit GpuTextures(const DecodeAside* decodeAside = nullptr) : decodeAside_(decodeAside) {}
  ~GpuTextures();
  GpuTextures(const GpuTextures&) = delete;
  GpuTextures& operator=(const GpuTextures&) = delete;

  // The GL texture for this frame, uploaded first if it is new or changed.
  GLuint Prepare(const std::shared_ptr<Texture>& texture, uint64_t frame);
  // Drops the GL copies of textures that nobody holds any more or that went unused for a while.
  void Sweep(uint64_t frame);

  uint64_t uploads() const { return uploads_; }
  // Of those, render textures (video frames), which change as often as something draws into them.
  uint64_t renderTextureUploads() const { return renderTextureUploads_; }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<Texture> owner;  // the address may be reused once the texture is gone
    GLuint id = 0;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
    bool only = false;  // the texture let go of its pixels: this is their one copy
  };
  const DecodeAside* decodeAside_;
  std::unordered_map<const Texture*, Entry> entries_;
  uint64_t uploads_ = 0;
  uint64_t renderTextureUploads_ = 0;
};

}  // namespace kribble
