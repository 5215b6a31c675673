// Kribble's window against the floors that bound it, side by side in interleaved rounds: whole-process
// CPU (all threads) in % of one core while a screen is held for a few seconds at 60 frames a second.
//   still splash ("Tap to Continue")      against an SDL loop that only polls events, on a launch
//                                         whose promotion media are cached (every launch but the
//                                         first) and on the first, while they arrive
//   mode screen with the turning model    against a bare SDL2 + GL loop turning a textured box of the
//                                         model's size on screen, swapping the whole window; the same
//                                         loop drawing and presenting only the box's square; and the
//                                         first with Mesa's software renderer drawing on the loop's own
//                                         thread (LP_NUM_THREADS=0), as kribble has it draw
//   home screen with the promotion video  against ffplay playing the same clip at the window's size,
//                                         with Mesa's default threads and with LP_NUM_THREADS=0
// Each round runs kribble once over the three screens (a fresh data directory), once more on the splash
// (the media now cached), then each floor. The splash is reached in real time, as a user reaches it:
// what start-up does aside (the text warm-up) is over by then. The demo server runs in this process,
// not in kribble's (a user's servers are not in the app), on the demo content pointed at it.
//   bench_frames_at_floor [splash] [every-frame] [EARLIER_KRIBBLE]
// `splash` measures only the still splash (about 7 minutes, in more rounds), and once more on a first launch with
// the demo server inside kribble, as the demo content has it; our splash's threads are shown too; `every-frame` adds kribble with every
// frame drawn; an earlier build's still splash, first launch and media cached (over the same data as
// ours), is measured in the same rounds.
// Needs a display: run it under `xvfb-run -a` for Mesa's software renderer.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "bench/bench_figures.hpp"
#include "bench/frame_stats_run.hpp"
#include "bench/outside_demo_server.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
// The splash alone runs more rounds: its figures, a fraction of a percent of a core, vary most from run
// to run on a shared machine, the floor's among them.
constexpr int kSplashRounds = 9;
constexpr int kFrames = 180;  // three seconds a screen
constexpr double kSeconds = kFrames / 60.0;
// The still splash is held five seconds: on a first launch the rest of the promotion media arrive in
// them, a video a second, and the lanes then give back what the work took.
constexpr int kSplashFrames = 300;
constexpr double kSplashSeconds = kSplashFrames / 60.0;

fs::path BenchDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

using kribble::bench::FindKribble;

using kribble::bench::Of;
using kribble::bench::Spread;

// The three screens of one kribble run, in the order the script shows them.
enum Screen { kSplash, kModel, kHomeVideo, kScreens };

// `wait-real`: the splash reads "Tap to Continue" after its three seconds of real time.
constexpr const char* kToStillSplash = "wait-real 3.2\n";

// Each thread's CPU in % of one core over a frame-stats, by name.
using ThreadShares = std::map<std::string, double>;

// The kribble runs of a round: the build, the data directory, the demo content's arguments.
struct KribbleRuns {
  std::string kribble;
  fs::path work;
  std::string content;

  // CPU % of each frame-stats of a first launch (a fresh data directory) on the script; empty when
  // the run failed.
  std::vector<double> FirstLaunch(const std::string& script, const char* env, size_t screens) const {
    fs::remove_all(work / "data");
    fs::create_directories(work / "data");
    std::ofstream(work / "script.txt") << script;
    return Run(env, work / "script.txt", screens);
  }
  // CPU % of the still splash of a launch over the data directory the last run left (media cached);
  // negative when the run failed.
  double CachedSplash() const {
    std::ofstream(work / "splash.txt") << kToStillSplash << "frame-stats " << kSplashFrames << " paced\nquit\n";
    std::vector<double> cpu = Run("", work / "splash.txt", 1);
    return cpu.empty() ? -1 : cpu[0];
  }
  // The threads' shares of each frame-stats of the last run (none for a build that does not tell them).
  mutable std::vector<ThreadShares> threads;

 private:
  std::vector<double> Run(const char* env, const fs::path& script, size_t screens) const {
    std::vector<double> cpu;
    threads.clear();
    bool ran = kribble::bench::RunFrameStats(
        env, kribble, work, script,
        [&](const Json::Value& v) {
          const double wall = v["wallMs"].asDouble();
          cpu.push_back(v["cpuMs"].asDouble() / wall * 100.0);
          ThreadShares shares;
          for (const std::string& name : v["threadCpuMs"].getMemberNames()) {
            shares[name] = v["threadCpuMs"][name].asDouble() / wall * 100.0;
          }
          threads.push_back(std::move(shares));
        },
        content);
    if (!ran || cpu.size() != screens) return {};
    return cpu;
  }
};

// The three screens; the video plays once it is cached, when the home screen is shown again.
std::string ThreeScreens() {
  std::ostringstream script;
  script << kToStillSplash << "frame-stats " << kSplashFrames << " paced\n"
         << "touch\nframes 3\nwait-log video is downloaded 20\n"
         << "tap SelectMode0\nframes 10\nframe-stats " << kFrames << " paced\n"
         << "tap BackFromSkinScreen\nframes 30\nframe-stats " << kFrames << " paced\nquit\n";
  return script.str();
}

// The splash of a first launch; then the home, until a video is cached for the next launch.
std::string SplashAndFirstVideo() {
  std::ostringstream script;
  script << kToStillSplash << "frame-stats " << kSplashFrames << " paced\ntouch\nframes 3\nwait-log video is downloaded 20\nquit\n";
  return script.str();
}

// The splash of a first launch alone.
std::string SplashAlone() {
  std::ostringstream script;
  script << kToStillSplash << "frame-stats " << kSplashFrames << " paced\nquit\n";
  return script.str();
}

// CPU % of a floor loop, as it reports it; `env` goes before the command.
double RunFloor(const char* mode, const std::string& env = "", double seconds = kSeconds) {
  std::string command =
      env + " " + (BenchDir() / "bench_floor_sdl_gl").string() + " " + mode + " " + std::to_string(seconds);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double cpu = -1, wall = -1;
  if (std::fscanf(pipe, "cpu-ms %lf wall-ms %lf", &cpu, &wall) != 2) cpu = -1;
  if (pclose(pipe) != 0 || cpu < 0 || wall <= 0) return -1;
  return cpu / wall * 100.0;
}

// CPU % of ffplay playing a clip at the window's size, over the same seconds after it has started.
double RunFfplay(const fs::path& clip, bool rasterInline = false) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (rasterInline) setenv("LP_NUM_THREADS", "0", 1);
    execlp("ffplay", "ffplay", "-loglevel", "quiet", "-an", "-loop", "0", "-x", "540", "-y", "960",
           clip.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto start = std::chrono::steady_clock::now();
  double before = kribble::bench::ProcessCpuMs(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
  double after = kribble::bench::ProcessCpuMs(pid);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(pid, SIGTERM);
  // ffplay exits from its signal handler and may hang there on a lock of its own threads: it is
  // killed when it has not ended after two seconds.
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (before < 0 || after < 0) return -1;
  return (after - before) / 1000.0 / wall * 100.0;
}

// The clip the run cached is the one the home screen played.
fs::path CachedClip(const fs::path& data) {
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    if (entry.path().extension() == ".mp4") return entry.path();
  }
  return {};
}

// The median share of each thread over the rounds (a round where a thread did not run counts 0),
// those under 0.005 % of a core left out.
void ThreadsRow(const char* name, const std::vector<ThreadShares>& rounds) {
  std::map<std::string, std::vector<double>> byName;
  for (const ThreadShares& round : rounds) {
    for (const auto& [thread, share] : round) byName[thread];
  }
  for (auto& [thread, shares] : byName) {
    for (const ThreadShares& round : rounds) {
      const auto it = round.find(thread);
      shares.push_back(it == round.end() ? 0.0 : it->second);
    }
  }
  std::printf("  %s, per thread (median):", name);
  for (const auto& [thread, shares] : byName) {
    const double median = Of(shares).median;
    if (median >= 0.005) std::printf(" %s %.2f", thread.c_str(), median);
  }
  std::printf("\n");
}

void Row(const char* name, const std::vector<double>& ours, const char* anchorName, const std::vector<double>& anchor,
         double target) {
  Spread a = Of(ours), b = Of(anchor);
  double ratio = b.median > 0 ? a.median / b.median : 0;
  std::printf("%-30s %5.2f /%5.2f /%5.2f   %-34s %5.2f /%5.2f /%5.2f   %5.2fx (target <= %.1fx)\n", name, a.min,
              a.median, a.max, anchorName, b.min, b.median, b.max, ratio, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "frames_at_floor: no DISPLAY; run it as `xvfb-run -a %s`\n", argv[0]);
    return 2;
  }
  bool splashOnly = false, everyFrameToo = false;
  std::string earlier;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "splash") {
      splashOnly = true;
    } else if (arg == "every-frame") {
      // Kribble also runs with every frame drawn, for a before-and-after in one run.
      everyFrameToo = true;
    } else {
      earlier = arg;
    }
  }
  const fs::path work = fs::temp_directory_path() / ("kribble-frames-at-floor-" + std::to_string(getpid()));
  kribble::bench::OutsideDemoServer demo;
  if (kribble::Status started = demo.Start(work / "content"); !started) {
    std::fprintf(stderr, "frames_at_floor: the demo server did not start: %s\n", started.error().c_str());
    return 1;
  }
  const KribbleRuns ours{FindKribble(), work, demo.arguments()};
  const KribbleRuns before{earlier, work / "earlier", demo.arguments()};
  // The splash mode also shows what the demo server cost kribble inside it, as the demo runs it.
  const KribbleRuns inside{FindKribble(), work / "inside", ""};
  const size_t screens = splashOnly ? 1 : kScreens;
  std::vector<double> mine[kScreens], every[kScreens], cachedSplash, earlierFirst, earlierCached, serverInside, events, box, boxDamage,
      boxInline, ffplay, ffplayInline;
  // Our splash's threads, first launch and media cached, one entry a round.
  std::vector<ThreadShares> firstThreads, cachedThreads;
  const int rounds = splashOnly ? kSplashRounds : kRounds;
  for (int round = 0; round < rounds; ++round) {
    auto cpu = ours.FirstLaunch(splashOnly ? SplashAndFirstVideo() : ThreeScreens(), "KRIBBLE_DRAW_EVERY_FRAME=0", screens);
    if (!ours.threads.empty()) firstThreads.push_back(ours.threads[0]);
    fs::path clip = cpu.empty() || splashOnly ? fs::path() : CachedClip(work / "data");
    if (!clip.empty()) {
      fs::copy_file(clip, work / "clip.mp4", fs::copy_options::overwrite_existing);
      clip = work / "clip.mp4";
    }
    // The earlier build's next launch finds what ours found.
    if (!earlier.empty() && !cpu.empty()) {
      fs::remove_all(before.work);
      fs::create_directories(before.work);
      fs::copy(work / "data", before.work / "data", fs::copy_options::recursive);
    }
    const double cached = cpu.empty() ? -1 : ours.CachedSplash();
    if (!ours.threads.empty()) cachedThreads.push_back(ours.threads[0]);
    const double earlierCachedCpu = earlier.empty() || cpu.empty() ? 0 : before.CachedSplash();
    const std::vector<double> earlierCpu =
        earlier.empty() ? std::vector<double>{0} : before.FirstLaunch(SplashAlone(), "KRIBBLE_DRAW_EVERY_FRAME=0", 1);
    const std::vector<double> insideCpu =
        splashOnly ? inside.FirstLaunch(SplashAlone(), "KRIBBLE_DRAW_EVERY_FRAME=0", 1) : std::vector<double>{0};
    std::vector<double> old = everyFrameToo ? ours.FirstLaunch(ThreeScreens(), "KRIBBLE_DRAW_EVERY_FRAME=1", kScreens) : cpu;
    double e = RunFloor("events", "", kSplashSeconds);
    double b = 0, d = 0, i = 0, f = 0, fi = 0;
    if (!splashOnly) {
      b = RunFloor("box");
      d = RunFloor("box-damage");
      i = RunFloor("box", "LP_NUM_THREADS=0");
      f = clip.empty() ? -1 : RunFfplay(clip);
      fi = clip.empty() ? -1 : RunFfplay(clip, true);
    }
    if (cpu.empty() || cached < 0 || earlierCachedCpu < 0 || earlierCpu.empty() || insideCpu.empty() || old.empty() || e < 0 || b < 0 ||
        d < 0 || i < 0 || f < 0 || fi < 0) {
      std::fprintf(stderr,
                   "frames_at_floor: a run failed in round %d (kribble %s, splash %.2f, earlier %s %.2f, floors %.2f "
                   "%.2f %.2f %.2f, ffplay %.2f %.2f)\n",
                   round + 1, cpu.empty() ? "failed" : "ok", cached, earlierCpu.empty() ? "failed" : "ok",
                   earlierCachedCpu, e, b, d, i, f, fi);
      fs::remove_all(work);
      return 1;
    }
    for (size_t s = 0; s < screens; ++s) {
      mine[s].push_back(cpu[s]);
      every[s].push_back(old[s]);
    }
    cachedSplash.push_back(cached);
    earlierCached.push_back(earlierCachedCpu);
    earlierFirst.push_back(earlierCpu[0]);
    serverInside.push_back(insideCpu[0]);
    events.push_back(e);
    box.push_back(b);
    boxDamage.push_back(d);
    boxInline.push_back(i);
    ffplay.push_back(f);
    ffplayInline.push_back(fi);
  }
  fs::remove_all(work);
  std::printf("540 x 960 window, Mesa software renderer; whole-process CPU (all threads) in %% of one core over\n"
              "%.0f s at 60 frames a second (the splash %.0f s); min/median/max of %d interleaved rounds; ratio of\n"
              "the medians; the demo server outside kribble\n\n",
              kSeconds, kSplashSeconds, rounds);
  Row("still splash", cachedSplash, "SDL loop polling events", events, 1.5);
  Row("still splash, media arriving", mine[kSplash], "SDL loop polling events", events, 1.5);
  ThreadsRow("still splash", cachedThreads);
  ThreadsRow("still splash, media arriving", firstThreads);
  if (!earlier.empty()) {
    Row("still splash, earlier build", earlierCached, "SDL loop polling events", events, 1.5);
    Row("the same, media arriving", earlierFirst, "SDL loop polling events", events, 1.5);
  }
  if (splashOnly) {
    Row("media arriving, server inside", serverInside, "SDL loop polling events", events, 1.5);
    return 0;
  }
  Row("mode screen, turning model", mine[kModel], "SDL2+GL loop turning a textured box", box, 1.3);
  Row("mode screen, turning model", mine[kModel], "the same, only its square shown", boxDamage, 1.3);
  Row("mode screen, turning model", mine[kModel], "the same, LP_NUM_THREADS=0", boxInline, 1.3);
  Row("home with the promotion video", mine[kHomeVideo], "ffplay, same clip, same window", ffplay, 1.1);
  Row("home with the promotion video", mine[kHomeVideo], "the same, LP_NUM_THREADS=0", ffplayInline, 1.1);
  if (everyFrameToo) {
    std::printf("\nthe same screens with every frame drawn (KRIBBLE_DRAW_EVERY_FRAME=1), same rounds:\n");
    Row("still splash", every[kSplash], "SDL loop polling events", events, 1.5);
    Row("mode screen, turning model", every[kModel], "SDL2+GL loop turning a textured box", box, 1.3);
    Row("home with the promotion video", every[kHomeVideo], "ffplay, same clip, same window", ffplay, 1.1);
  }
  return 0;
}
