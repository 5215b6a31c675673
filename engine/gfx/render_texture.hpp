// RenderTexture: a texture that something renders into (the video player); its image resource is
// created and released explicitly.
#pragma once

#include "engine/gfx/texture.hpp"

namespace kribble {

class RenderTexture final : public Texture {
 public:
  RenderTexture(int width, int height) : Texture(width, height) {}

  bool isCreated() const { return created_; }
  void Create() { created_ = true; MarkChanged(); }
  void Release() { created_ = false; MarkChanged(); }
  // Clears the pixels to transparent black.
  void DiscardContents();

 private:
  bool created_ = false;
};

}  // namespace kribble
