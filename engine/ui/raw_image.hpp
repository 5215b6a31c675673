// RawImage: shows a texture as it is (decoded pictures, render textures of video).
#pragma once

#include <memory>

#include "engine/core/component.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/ui/color.hpp"

namespace kribble {

class RawImage final : public ComponentOf<RawImage, Component> {
 public:
  static constexpr const char* kTypeName = "RawImage";

  bool blocksPointer = true;

  // What it shows; each setter marks the frame changed (the texture's pixels count their own changes).
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  Color color() const { return color_; }
  void SetTexture(std::shared_ptr<Texture> texture) {
    if (texture == texture_) return;
    texture_ = std::move(texture);
    MarkPictureChanged();
  }
  void SetColor(Color color) {
    if (color == color_) return;
    color_ = color;
    MarkPictureChanged();
  }

 private:
  std::shared_ptr<Texture> texture_;
  Color color_ = Color::White();
};

}  // namespace kribble
