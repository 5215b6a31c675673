// RotateObject: turns its object about its own axes at a steady rate.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.hpp"

namespace kribble::app {

class RotateObject final : public kribble::ComponentOf<RotateObject> {
 public:
  static constexpr const char* kTypeName = "RotateObject";

  glm::vec3 Angle{0.0f};  // degrees per second about each axis

 protected:
  void OnUpdate() override;
};

}  // namespace kribble::app
