#include "main/app_main.hpp"

#include <iostream>

namespace kribble {

std::string FindAssetsDir() { return std::string(KRIBBLE_SOURCE_DIR) + "/assets"; }

int RunKribble(const CommandLine&) {
  std::cerr << "kribble: the app is not assembled yet\n";
  return 1;
}

}  // namespace kribble
