// Tracked: counts its own destruction, so a test can tell when a routine's frame freed what it held.
// A moved-from one counts nothing.
#pragma once

#include <utility>

namespace kribble::testing {

struct Tracked {
  explicit Tracked(int* counter) : counter(counter) {}
  Tracked(Tracked&& o) noexcept : counter(std::exchange(o.counter, nullptr)) {}
  ~Tracked() {
    if (counter) ++*counter;
  }
  int* counter;
};

}  // namespace kribble::testing
