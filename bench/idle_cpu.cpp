// CPU time of the whole kribble process (every thread) while a screen is shown in a window, against
// the same screens with every frame drawn (KRIBBLE_DRAW_EVERY_FRAME=1, how the window drew before it
// drew only what changed). Each round runs kribble twice, one way then the other, on a fresh data
// directory: the splash reading "Tap to Continue", the home screen without and with the promotion
// video, the mode screen with the turning model, an instruction page, and the window hidden. Each
// screen is held for a few seconds of frames paced at 60 a second as the window loop runs them.
// Needs a display: run it under `xvfb-run -a` for Mesa's software renderer.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <json/value.h>

#include "bench/bench_figures.hpp"
#include "bench/frame_stats_run.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr int kFrames = 180;  // three seconds a screen

using kribble::bench::FindKribble;

struct Screen {
  const char* name;
  const char* before;  // driver commands that bring it up
  const char* options;
};

const Screen kScreens[] = {
    {"splash, Tap to Continue", "wait 3.2\n", ""},
    {"home screen without video", "touch\nframes 3\nwait-log video is downloaded 20\nwait 3\n", ""},
    {"mode screen, model turning", "tap SelectMode0\n", ""},
    {"instruction page", "tap LaunchMode\n", ""},
    {"home screen with promotion video", "tap BackModScreen1\ntap BackFromSkinScreen\nframes 30\n", ""},
    {"window hidden (home, video)", "", " hidden"},
};
constexpr size_t kScreenCount = std::size(kScreens);

struct Figure {
  double cpuPercent = 0;   // of one core
  double drawnPerSecond = 0;
  double videoUploadsPerSecond = 0;
};

// One run of kribble over every screen; empty when it failed.
std::vector<Figure> RunOnce(const std::string& kribble, bool everyFrame, const fs::path& work) {
  fs::remove_all(work / "data");
  fs::create_directories(work / "data");
  std::ostringstream script;
  for (const Screen& s : kScreens) script << s.before << "frame-stats " << kFrames << " paced" << s.options << "\n";
  script << "quit\n";
  std::ofstream(work / "script.txt") << script.str();
  std::vector<Figure> figures;
  bool ran = kribble::bench::RunFrameStats(std::string("KRIBBLE_DRAW_EVERY_FRAME=") + (everyFrame ? "1" : "0"),
                                           kribble, work, work / "script.txt", [&](const Json::Value& v) {
    double seconds = v["wallMs"].asDouble() / 1000.0;
    if (seconds <= 0) return;
    figures.push_back({v["cpuMs"].asDouble() / 10.0 / seconds, v["drawnFrames"].asDouble() / seconds,
                       v["videoFrameUploads"].asDouble() / seconds});
  });
  if (!ran || figures.size() != kScreenCount) return {};
  return figures;
}

using kribble::bench::Of;
using kribble::bench::Spread;

}  // namespace

int main(int, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "idle_cpu: no DISPLAY; run it as `xvfb-run -a %s`\n", argv[0]);
    return 2;
  }
  const std::string kribble = FindKribble();
  const fs::path work = fs::temp_directory_path() / ("kribble-idle-cpu-" + std::to_string(getpid()));
  // [way][screen] -> one figure a round; way 0 draws what changed, way 1 every frame.
  std::vector<Figure> runs[2][kScreenCount];
  for (int round = 0; round < kRounds; ++round) {
    for (int way = 0; way < 2; ++way) {
      auto figures = RunOnce(kribble, way == 1, work);
      if (figures.empty()) {
        std::fprintf(stderr, "idle_cpu: kribble failed (round %d)\n", round + 1);
        fs::remove_all(work);
        return 1;
      }
      for (size_t s = 0; s < kScreenCount; ++s) runs[way][s].push_back(figures[s]);
    }
  }
  fs::remove_all(work);

  std::printf("kribble window at 540 x 960, Mesa software renderer; whole-process CPU (all threads) in %% of one\n"
              "core over %d paced frames a screen, min/median/max of %d rounds, interleaved\n\n", kFrames, kRounds);
  std::printf("%-34s %-23s %-23s %-17s %s\n", "screen", "CPU %, changes only", "CPU %, every frame",
              "drawn frames/s", "video uploads/s");
  for (size_t s = 0; s < kScreenCount; ++s) {
    auto pick = [&](int way, auto field) {
      std::vector<double> v;
      for (const Figure& f : runs[way][s]) v.push_back(f.*field);
      return Of(v);
    };
    Spread now = pick(0, &Figure::cpuPercent), before = pick(1, &Figure::cpuPercent);
    Spread drawn = pick(0, &Figure::drawnPerSecond), video = pick(0, &Figure::videoUploadsPerSecond);
    std::printf("%-34s %6.2f /%6.2f /%6.2f   %6.1f /%6.1f /%6.1f   %4.0f /%4.0f /%4.0f  %4.1f\n", kScreens[s].name,
                now.min, now.median, now.max, before.min, before.median, before.max, drawn.min, drawn.median,
                drawn.max, video.median);
  }
  std::printf("\ntargets: still screens (splash, instruction page, home without video) under 1 %% of a core;\n"
              "the video drawn at most at its 15 frames a second plus other changes; the turning model at 60\n"
              "drawn frames a second at no more CPU than every frame drawn; hidden: no frame drawn\n");
  return 0;
}
