// The first showing of the more-apps sheet in a window: its entries' names and descriptions are laid
// out and drawn in that frame. Side by side, interleaved, on fresh data directories: the demo
// catalogue in Latin (the anchor) and the same apps in Chinese, Japanese, Korean and Arabic (the first
// five entries, the ones in view; assets/demo-world.toml). The figure is the longest of the frames
// that show the sheet first, min / median / max over the rounds. Target: no frame over 16 ms.
// Needs a display: run it under `xvfb-run -a` for Mesa's software renderer.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sstream>

#include <json/reader.h>
#include <json/value.h>

#include "bench/bench_figures.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 7;

using kribble::bench::FindKribble;

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

// As kribble::bench::RunFrameStats, on a content file of its own.
bool RunWithContent(const std::string& kribble, const fs::path& content, const fs::path& work, const fs::path& script,
                    std::vector<Json::Value>& replies) {
  const std::string command = "LIBGL_ALWAYS_SOFTWARE=1 '" + kribble + "' --content '" + content.string() +
                              "' --data-dir '" + (work / "data").string() + "' --pictures-dir '" +
                              (work / "pictures").string() + "' --script '" + script.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[1 << 16];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    const std::string line = buffer;
    if (line.find("\"reply\":\"error\"") != std::string::npos) std::fprintf(stderr, "%s", line.c_str());
    if (line.find("\"frame-stats\"") == std::string::npos) continue;
    Json::Value v;
    std::istringstream in(line);
    if (Json::parseFromStream(Json::CharReaderBuilder(), in, &v, nullptr)) replies.push_back(v);
  }
  return pclose(pipe) == 0;
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "more_apps_first_show: no DISPLAY; run it under xvfb-run -a\n");
    return 2;
  }
  const std::string kribble = FindKribble();
  const fs::path assets = fs::path(KRIBBLE_SOURCE_DIR) / "assets";
  const fs::path work = fs::temp_directory_path() / ("kribble-more-apps-" + std::to_string(getpid()));
  // The sheet is shown once every entry's icon is cached; the frames before it show the home screen.
  const fs::path script = work / "script.txt";
  fs::create_directories(work);
  std::ofstream(script) << "wait 3.2\ntouch\nwait-log All Data arrives sucessfully 20\nwait 3\n"
                           "frame-stats 30\n"
                           "call FHBannerCollection.ShowMoreApps\n"
                           "frame-stats 5\n"
                           "frame-stats 60\n"
                           "quit\n";
  std::vector<double> latin, world, latinSteady, worldSteady;
  for (int round = 0; round < kRounds; ++round) {
    for (bool inWorld : {false, true}) {
      fs::remove_all(work / "data");
      const fs::path content = assets / (inWorld ? "demo-world.toml" : "demo.toml");
      std::vector<Json::Value> replies;
      bool ran = RunWithContent(kribble, content, work, script, replies);
      if (!ran || replies.size() != 3) {
        std::fprintf(stderr, "more_apps_first_show: kribble failed (%s)\n", inWorld ? "world" : "latin");
        fs::remove_all(work);
        return 1;
      }
      (inWorld ? world : latin).push_back(replies[1]["maxMs"].asDouble());
      (inWorld ? worldSteady : latinSteady).push_back(replies[2]["maxMs"].asDouble());
    }
  }
  fs::remove_all(work);
  std::printf("the more-apps sheet's first showing at 540 x 960, longest frame, %d interleaved rounds, min / median / max\n",
              kRounds);
  auto print = [](const char* what, const Spread& s) {
    std::printf("  %-52s %6.2f / %6.2f / %6.2f ms\n", what, s.min, s.median, s.max);
  };
  const Spread w = Of(world);
  print("anchor: five Latin entries, first showing", Of(latin));
  print("five Chinese, Japanese, Korean, Arabic entries", w);
  print("anchor: the Latin sheet, the next 60 frames", Of(latinSteady));
  print("the CJK and Arabic sheet, the next 60 frames", Of(worldSteady));
  const bool met = w.max <= 16.0;
  std::printf("  no frame over 16 ms -> %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
