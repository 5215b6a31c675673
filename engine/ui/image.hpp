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

  // Catches pointer presses, so that buttons below it do not get them.
  bool blocksPointer = true;

  // What it shows; each setter marks the frame changed.
  const std::shared_ptr<Texture>& picture() const { return picture_; }  // none: a plain rectangle
  Color color() const { return color_; }
  float fillAmount() const { return fillAmount_; }
  // Keep the picture's aspect ratio inside the rectangle.
  bool preserveAspect() const { return preserveAspect_; }
  void SetPicture(std::shared_ptr<Texture> picture) {
    if (picture == picture_) return;
    picture_ = std::move(picture);
    MarkPictureChanged();
  }
  void SetColor(Color color) {
    if (color == color_) return;
    color_ = color;
    MarkPictureChanged();
  }
  void SetFillAmount(float amount) {
    amount = amount < 0 ? 0 : (amount > 1 ? 1 : amount);
    if (amount == fillAmount_) return;
    fillAmount_ = amount;
    MarkPictureChanged();
  }
  void SetPreserveAspect(bool preserve) {
    if (preserve == preserveAspect_) return;
    preserveAspect_ = preserve;
    MarkPictureChanged();
  }

 private:
  std::shared_ptr<Texture> picture_;
  Color color_ = Color::White();
  float fillAmount_ = 1.0f;
  bool preserveAspect_ = false;
};

}  // namespace kribble
