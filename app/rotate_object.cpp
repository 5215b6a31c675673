/*
 * Scales the turn by frame time: 90 degrees a second over 0.5 seconds gives 45.
 */
#include "app/rotate_object.hpp"

#include "engine/core/engine.hpp"

namespace kribble::app {

void RotateObject::OnUpdate() { object().RotateLocal(Angle * engine().clock().deltaTime()); }

}  // namespace kribble::app
