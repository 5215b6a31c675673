// The frame's exception boundary: a hook that throws is logged and the frame goes on.
#pragma once

#include <string_view>
#include <utility>

namespace kribble {

class Component;
class Log;
class Object;

// Logs the exception being handled as thrown by a hook: the object, the component and the hook when
// the owner is a component, the object when it is a scene object, the hook alone otherwise.
void ReportHookError(Log& log, const Object* owner, std::string_view hook) noexcept;
// The same for a component, into its engine's log.
void ReportHookError(const Component& component, std::string_view hook) noexcept;

// Runs call under the boundary; what it throws goes to the log instead of up the frame.
template <class F>
void GuardHook(Log& log, const Object* owner, std::string_view hook, F&& call) noexcept {
  try {
    std::forward<F>(call)();
  } catch (...) {
    ReportHookError(log, owner, hook);
  }
}

}  // namespace kribble
