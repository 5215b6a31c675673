// RenderTexture: a texture that something renders into (the video player); its image resource is
// created and released explicitly.
#pragma once

#include "engine/gfx/texture.hpp"

namespace kribble {

class RenderTexture final : public Texture {
 public:
  // Its transparent pixels are made when first used: a video that never plays costs no memory.
  RenderTexture(int width, int height);

  bool isCreated() const { return created_; }
  void Create() { created_ = true; MarkChanged(); }
  void Release() { created_ = false; MarkChanged(); }
  // Clears the pixels to transparent black.
  void DiscardContents();

 private:
  bool created_ = false;
};

}  // namespace kribble
