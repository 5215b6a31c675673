/*
 * Lets the ClassWide template reach an engine's slots through a forward declaration alone.
 */
#include "engine/core/class_wide.hpp"

#include "engine/core/engine.hpp"

namespace kribble::detail {

std::shared_ptr<void>& ClassWideSlot(Engine& engine, const void* key) { return engine.ClassWideSlot(key); }

}  // namespace kribble::detail
