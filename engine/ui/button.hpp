// Button: a clickable UI object with an ordered list of click handlers.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/hook_guard.hpp"

namespace kribble {

class Button final : public ComponentOf<Button, Component> {
 public:
  static constexpr const char* kTypeName = "Button";

  Button() = default;
  // A copied button keeps its settings; click handlers belong to the code that added them.
  Button(const Button& other) : ComponentOf(other), interactable(other.interactable), backKey(other.backKey) {}

  bool interactable = true;
  // The button that the device's back key presses while it is on show (a screen's Back, a panel's
  // Close).
  bool backKey = false;

  void AddListener(std::function<void()> handler) { handlers_.push_back(std::move(handler)); }
  void RemoveAllListeners() { handlers_.clear(); }
  size_t listenerCount() const { return handlers_.size(); }
  // Runs every handler in order; a handler may add or remove handlers meanwhile. A handler that
  // throws is logged and the others still run.
  void Click() {
    if (!interactable || isDestroyed()) return;
    auto snapshot = handlers_;
    for (auto& h : snapshot) {
      try {
        h();
      } catch (...) {
        ReportHookError(*this, "click handler");
      }
    }
  }

 private:
  std::vector<std::function<void()>> handlers_;
};

}  // namespace kribble
