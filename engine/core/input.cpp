/*
 * Moves queued presses into the frame and answers queries about its keys.
 */
#include "engine/core/input.hpp"

#include <algorithm>

namespace kribble {

void Input::BeginFrame() {
  pointerPressed_ = queuedPointer_;
  queuedPointer_ = false;
  // Without this the swap would queue last frame's keys again.
  keys_.clear();
  keys_.swap(queuedKeys_);
}

bool Input::keyPressed(std::string_view name) const {
  return std::any_of(keys_.begin(), keys_.end(), [&](const std::string& k) { return k == name; });
}

}  // namespace kribble
