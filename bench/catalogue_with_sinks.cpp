// The longest frame of the real kribble binary, in a scripted window with its log file and driver
// output, while a 50,000-entry catalogue (about 30 MB, within its limit) arrives from a loopback server
// at start-up; its three "data" lines reach the driver output whole. Side by side in interleaved
// rounds with the demo's 6-entry catalogue, and with an earlier build when one is named:
//   bench_catalogue_with_sinks [EARLIER_KRIBBLE]
// Needs a display: run it under `xvfb-run -a`. Target: no frame over 50 ms.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_app.hpp"
#include "bench/bench_figures.hpp"
#include "bench/frame_stats_run.hpp"
#include "bench/promo_catalogue_text.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr int kEntries = 50000;

using kribble::bench::FindKribble;

// The demo content beside its pictures and skins, its catalogue at `catalogue` (empty: the demo's).
fs::path WriteContent(const fs::path& dir, const std::string& catalogue) {
  std::string content = kribble::bench::DemoContentIn(dir);
  const std::string key = "CrossPromoDataURL = \"{demo}/promo/catalogue\"";
  if (!catalogue.empty()) content.replace(content.find(key), key.size(), "CrossPromoDataURL = \"" + catalogue + "\"");
  const fs::path file = dir / (catalogue.empty() ? "small.toml" : "large.toml");
  std::ofstream(file) << content;
  return file;
}

// The longest frame in ms of a run over its first six seconds, while the catalogue arrives; -1: failed.
double LongestFrame(const std::string& kribble, const fs::path& work, const fs::path& content) {
  fs::remove_all(work / "data");
  fs::create_directories(work / "data");
  // The first frames are start-up's (bench_startup measures them); the catalogue comes after them.
  std::ofstream(work / "script.txt") << "frames 3\nframe-stats 357\nquit\n";
  double longest = -1;
  bool ran = kribble::bench::RunFrameStats(
      "", kribble, work, work / "script.txt", [&](const Json::Value& v) { longest = v["maxMs"].asDouble(); },
      "--content '" + content.string() + "'");
  return ran ? longest : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "catalogue_with_sinks: no DISPLAY; run it as `xvfb-run -a %s`\n", argv[0]);
    return 2;
  }
  const std::string catalogue = kribble::bench::LargeCatalogue(kEntries);
  kribble::bench::ChildServers servers([&](std::vector<std::unique_ptr<kribble::testing::FileServer>>& s) {
    s.push_back(std::make_unique<kribble::testing::FileServer>());
    s.back()->SetFile(catalogue, "");
    return std::vector<int>{s.back()->port()};
  });
  const fs::path work = fs::temp_directory_path() / ("kribble-catalogue-sinks-" + std::to_string(getpid()));
  const fs::path large = WriteContent(work / "content",
                                      "http://127.0.0.1:" + std::to_string(servers.port(0)) + "/catalogue");
  const fs::path small = WriteContent(work / "content", "");
  std::vector<std::string> builds{FindKribble()};
  if (argc > 1) builds.push_back(argv[1]);
  std::vector<double> longest[2][2];  // [build][large]
  for (int round = 0; round < kRounds; ++round) {
    for (size_t b = 0; b < builds.size(); ++b) {
      for (int big = 0; big < 2; ++big) {
        double ms = LongestFrame(builds[b], work, big ? large : small);
        if (ms < 0) {
          std::fprintf(stderr, "catalogue_with_sinks: %s failed (round %d)\n", builds[b].c_str(), round + 1);
          fs::remove_all(work);
          return 1;
        }
        longest[b][big].push_back(ms);
      }
    }
  }
  fs::remove_all(work);
  std::printf("kribble in a scripted 540 x 960 window with its log file and driver output, frames 4 to 360 from\n"
              "start-up; longest frame in ms, min/median/max of %d interleaved rounds\n\n", kRounds);
  for (size_t b = 0; b < builds.size(); ++b) {
    kribble::bench::Spread big = kribble::bench::Of(longest[b][1]), few = kribble::bench::Of(longest[b][0]);
    std::printf("%-9s %d entries (%.1f MB): %7.1f /%7.1f /%7.1f    6 entries: %6.1f /%6.1f /%6.1f\n",
                b == 0 ? "this" : "earlier", kEntries, static_cast<double>(catalogue.size()) / 1e6, big.min,
                big.median, big.max, few.min, few.median, few.max);
  }
  std::printf("\ntarget: no frame over 50 ms with the large catalogue\n");
  return 0;
}
