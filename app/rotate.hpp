// Rotate: turns its object about the world's vertical axis at 100 degrees a second, keeping its tilt.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.hpp"

namespace kribble::app {

class Rotate final : public kribble::ComponentOf<Rotate> {
 public:
  static constexpr const char* kTypeName = "Rotate";
  static constexpr float kDegreesPerSecond = 100.0f;

  glm::vec3 angle{0.0f};  // Euler angles in degrees

 protected:
  void OnStart() override;
  void OnUpdate() override;
};

}  // namespace kribble::app
