// Transform math: positions, rotations and Euler angles in degrees applied z, then x, then y.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kribble {

// Rotation from Euler angles in degrees, applied about the axes in the order z, x, y.
glm::quat EulerToQuat(const glm::vec3& degrees);
// Euler angles in degrees (each in [0, 360)) of a rotation, the inverse of EulerToQuat.
glm::vec3 QuatToEuler(const glm::quat& rotation);

struct Transform {
  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};
};

}  // namespace kribble
