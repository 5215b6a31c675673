// RunKribble: sets up the engine, its services and the app's scene, then runs headless or windowed.
#pragma once

#include "main/command_line.hpp"

namespace kribble {

int RunKribble(const CommandLine& commandLine);

// The assets folder: ./assets, then <prefix>/share/kribble/assets beside an installed binary, then
// the source tree's.
std::string FindAssetsDir();

}  // namespace kribble
