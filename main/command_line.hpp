// CommandLine: the options of the kribble executable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

struct CommandLine {
  std::string contentPath;  // empty: the demo content
  std::string dataDir;      // empty: the XDG data home
  std::string picturesDir;  // empty: the XDG pictures directory
  bool headless = false;
  std::string scriptPath;  // empty: commands from standard input (headless) or none (window)
  bool help = false;
  bool version = false;
};

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);
extern const char* const kUsage;
// "kribble VERSION\n", the version being the project's.
extern const char* const kVersionLine;

}  // namespace kribble
