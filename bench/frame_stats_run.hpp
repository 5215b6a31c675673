// Runs the kribble executable in a window on a driver script and hands over its frame-stats replies
// (the window benchmarks measure kribble as a whole process this way).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/value.h>

namespace kribble::bench {

// `env` goes before the command (variables for kribble), `arguments` after it; the data and pictures
// directories are under `work`. False when kribble could not run or failed; its error replies go to
// standard error.
inline bool RunFrameStats(const std::string& env, const std::string& kribble, const std::filesystem::path& work,
                          const std::filesystem::path& script, const std::function<void(const Json::Value&)>& each,
                          const std::string& arguments = "") {
  std::string command = "LIBGL_ALWAYS_SOFTWARE=1 " + env + " '" + kribble + "' --data-dir '" +
                        (work / "data").string() + "' --pictures-dir '" + (work / "pictures").string() +
                        "' --script '" + script.string() + "' " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[1 << 16];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    if (line.find("\"reply\":\"error\"") != std::string::npos) std::fprintf(stderr, "%s", line.c_str());
    if (line.find("\"frame-stats\"") == std::string::npos) continue;
    Json::Value v;
    std::istringstream in(line);
    if (Json::parseFromStream(Json::CharReaderBuilder(), in, &v, nullptr)) each(v);
  }
  return pclose(pipe) == 0;
}

}  // namespace kribble::bench
