#include "app/rotate.hpp"

#include <cmath>

#include "engine/core/engine.hpp"

namespace kribble::app {

void Rotate::OnStart() { angle = object().eulerAngles(); }

void Rotate::OnUpdate() {
  // Wrapped so that a long run does not lose precision; the orientation is the same.
  angle.y = std::fmod(angle.y + engine().clock().deltaTime() * kDegreesPerSecond, 360.0f);
  object().SetEulerAngles(angle);
}

}  // namespace kribble::app
