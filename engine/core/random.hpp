// A uniform random integer source; seedable so that tests can repeat a run.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace kribble {

class Random {
 public:
  Random() : generator_(std::random_device{}()) {}
  void Seed(uint64_t seed) { generator_.seed(seed); }
  // Replaces the generator; tests use it to script draws.
  void Override(std::function<int(int)> draw) { override_ = std::move(draw); }

  // A uniform integer in [0, n); 0 when n <= 0.
  int Range(int n) {
    if (n <= 0) return 0;
    if (override_) return override_(n);
    return std::uniform_int_distribution<int>(0, n - 1)(generator_);
  }

 private:
  std::mt19937_64 generator_;
  std::function<int(int)> override_;
};

}  // namespace kribble
