// RecordedPing: a ping of the recording platform, done at once or when the control answers it.
#pragma once

#include "engine/platform/platform.hpp"

namespace kribble {

class RecordedPing final : public Ping {
 public:
  bool isDone() const override { return done_; }
  int time() const override { return done_ ? 0 : -1; }
  void Complete() { done_ = true; }

 private:
  bool done_ = false;
};

}  // namespace kribble
