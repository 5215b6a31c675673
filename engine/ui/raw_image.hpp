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

  std::shared_ptr<Texture> texture;
  Color color = Color::White();
  bool blocksPointer = true;
};

}  // namespace kribble
