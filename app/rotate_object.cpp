#include "app/rotate_object.hpp"

#include "engine/core/engine.hpp"

void RotateObject::OnUpdate() { object().RotateLocal(Angle * engine().clock().deltaTime()); }
