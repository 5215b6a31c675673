// Input: presses queued by a window or the driver become this frame's presses in the poll step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kribble {

class Button;

class Input {
 public:
  void QueuePointerPress() { queuedPointer_ = true; }
  void QueueKey(std::string name) { queuedKeys_.push_back(std::move(name)); }

  // Step 2 of a frame: queued presses become this frame's, and last frame's are gone.
  void BeginFrame();

  // The primary pointer (a mouse button, a touch) went down in this frame.
  bool pointerPressed() const { return pointerPressed_; }
  // A key went down in this frame; names are upper case ("T", "ESCAPE").
  bool keyPressed(std::string_view name) const;

 private:
  bool queuedPointer_ = false;
  bool pointerPressed_ = false;
  std::vector<std::string> queuedKeys_;
  std::vector<std::string> keys_;
};

}  // namespace kribble
