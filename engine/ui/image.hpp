// Image: a picture tinted by a colour; a fill amount below 1 shows only its left part (progress bars).
#pragma once

#include <memory>

#include "engine/core/component.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/ui/color.hpp"

namespace kribble {

class Image final : public ComponentOf<Image, Component> {
 public:
  static constexpr const char* kTypeName = "Image";

  std::shared_ptr<Texture> picture;  // none: a plain rectangle of the colour
  Color color = Color::White();
  float fillAmount = 1.0f;
  // Catches pointer presses, so that buttons below it do not get them.
  bool blocksPointer = true;
  // Keep the picture's aspect ratio inside the rectangle.
  bool preserveAspect = false;

  void SetFillAmount(float amount) { fillAmount = amount < 0 ? 0 : (amount > 1 ? 1 : amount); }
};

}  // namespace kribble
