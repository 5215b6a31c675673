/*
 * Turns the exception being handled into one error line that names the hook and its owner, and
 * lets nothing out: even a failure to build that line is swallowed.
 */
#include "engine/core/hook_guard.hpp"

#include <exception>
#include <string>

#include "engine/core/engine.hpp"

namespace kribble {

namespace {
std::string ExceptionMessage() {
  try {
    // Rethrows the exception being handled to learn its type. With none being handled this would
    // call std::terminate, so callers must be inside a catch block.
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown error";
  }
}

std::string Describe(const Object* owner, std::string_view hook) {
  if (const auto* component = dynamic_cast<const Component*>(owner)) {
    return std::string(component->typeName()) + "." + std::string(hook) + " on " + component->object().path();
  }
  if (const auto* object = dynamic_cast<const SceneObject*>(owner)) return std::string(hook) + " on " + object->path();
  return std::string(hook);
}
}  // namespace

void ReportHookError(Log& log, const Object* owner, std::string_view hook) noexcept {
  try {
    log.Error(Describe(owner, hook) + " ended by an error: " + ExceptionMessage());
  } catch (...) {
    // Out of memory while reporting: nothing sensible is left to do but go on with the frame.
  }
}

void ReportHookError(const Component& component, std::string_view hook) noexcept {
  ReportHookError(component.engine().log(), &component, hook);
}

}  // namespace kribble
