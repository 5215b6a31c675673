// BackendPoller: a backend that hands finished work to the main thread in the frame's poll step.
#pragma once

namespace kribble {

class BackendPoller {
 public:
  virtual ~BackendPoller() = default;
  // Step 2 of a frame, on the main thread.
  virtual void Poll() = 0;
};

}  // namespace kribble
