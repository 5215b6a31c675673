// AdError: why the ad SDK could not load or show an interstitial.
#pragma once

#include <string>

namespace kribble {

struct AdError {
  int code = 0;
  std::string description;
};

}  // namespace kribble
