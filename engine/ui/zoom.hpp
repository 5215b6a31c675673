// Zoom: how far a view is magnified (the 3D viewer), kept between its bounds.
#pragma once

#include <algorithm>

#include "engine/core/component.hpp"

namespace kribble {

class Zoom final : public ComponentOf<Zoom, Component> {
 public:
  static constexpr const char* kTypeName = "Zoom";
  static constexpr float kMin = 0.5f;
  static constexpr float kMax = 3.0f;
  // One step of the + and - keys, and one notch of a mouse wheel.
  static constexpr float kKeyStep = 1.25f;
  static constexpr float kWheelStep = 1.1f;

  float value() const { return value_; }
  void Set(float value) {
    // A factor that is not a number leaves the view as it was.
    if (value != value) return;
    value = std::clamp(value, kMin, kMax);
    if (value == value_) return;
    value_ = value;
    MarkPictureChanged();
  }
  void ZoomBy(float factor) {
    if (factor > 0) Set(value_ * factor);
  }

 private:
  float value_ = 1.0f;
};

}  // namespace kribble
