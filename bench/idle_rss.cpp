// Resident memory of the kribble window idling on its home screen, against a bare SDL2 + OpenGL
// window idling at the same size, in interleaved rounds: VmRSS and its split (RssAnon, RssFile,
// RssShmem) from /proc/PID/status, read a few seconds into the idle.
//   kribble, demo content        past the splash, the promotion video downloaded, then idle
//   kribble, many modes          the same with the demo's modes repeated to kModes, each picture at a
//                                path of its own (hard links), so that no two modes share a texture
//   floor_sdl_gl events          one cleared frame, then only polling events (the anchor)
//   floor_sdl_gl box             a textured box turning: what one compiled GL program and its draws
//                                cost on top of the bare window
//   the two floors, let go       the same, letting go of their library pages a second in, as an idle
//                                kribble does: what kribble keeps beyond them, like for like
// Each round runs each of them once, on a fresh data directory. `bench_idle_rss EARLIER_KRIBBLE` also
// runs an earlier build on the demo content in the same rounds. Needs a display: run it under
// `xvfb-run -a` for Mesa's software renderer.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_figures.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr int kModes = 300;
constexpr auto kSettle = std::chrono::seconds(3);  // of idle before the figures are read

fs::path BenchDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

using kribble::bench::FindKribble;

fs::path SourceAssets() { return fs::path(KRIBBLE_SOURCE_DIR) / "assets"; }

struct Memory {
  double rss = -1, anon = -1, file = -1, shmem = -1;  // MiB
};

// The status figures of a running process; rss stays -1 when it is gone.
Memory ReadMemory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  Memory m;
  std::string key;
  double kb = 0;
  while (status >> key) {
    double* field = key == "VmRSS:" ? &m.rss : key == "RssAnon:" ? &m.anon : key == "RssFile:" ? &m.file
                    : key == "RssShmem:" ? &m.shmem : nullptr;
    if (field && status >> kb) *field = kb / 1024.0;
    status.ignore(1 << 12, '\n');
  }
  return m;
}

// Starts a program with its standard output on a pipe (read through *out); -1 when it cannot.
pid_t Spawn(const std::vector<std::string>& argv, FILE** out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *out = fdopen(fds[0], "r");
  return pid;
}

bool Finished(pid_t pid, FILE* out) {
  char line[1 << 14];
  while (out && std::fgets(line, sizeof line, out)) {
    if (std::strstr(line, "\"reply\":\"error\"")) std::fprintf(stderr, "%s", line);
  }
  if (out) std::fclose(out);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Kribble brought to its home screen and left idle in a window; the figures are read while it idles.
Memory RunKribble(const std::string& kribble, const fs::path& work, const fs::path& content) {
  fs::remove_all(work / "data");
  fs::create_directories(work / "data");
  // The "focused" reply marks the start of the idle.
  std::ofstream(work / "script.txt") << "wait 3.2\ntouch\nframes 3\nwait-log video is downloaded 20\nwait 3\n"
                                     << "focused\nwait-real " << kSettle.count() + 2 << "\nquit\n";
  std::vector<std::string> argv = {kribble, "--data-dir", (work / "data").string(), "--pictures-dir",
                                   (work / "pictures").string(), "--script", (work / "script.txt").string()};
  if (!content.empty()) argv.insert(argv.end(), {"--content", content.string()});
  FILE* out = nullptr;
  pid_t pid = Spawn(argv, &out);
  if (pid < 0) return {};
  Memory m;
  char line[1 << 14];
  while (std::fgets(line, sizeof line, out)) {
    if (std::strstr(line, "\"reply\":\"error\"")) std::fprintf(stderr, "%s", line);
    if (!std::strstr(line, "\"reply\":\"focused\"")) continue;
    std::this_thread::sleep_for(kSettle);
    m = ReadMemory(pid);
    break;
  }
  if (!Finished(pid, out)) return {};
  return m;
}

Memory RunFloor(const char* mode, bool letGo = false) {
  FILE* out = nullptr;
  const auto seconds = std::to_string(kSettle.count() + 2);
  std::vector<std::string> argv = {(BenchDir() / "bench_floor_sdl_gl").string(), mode, seconds};
  if (letGo) argv.push_back("let-go");
  pid_t pid = Spawn(argv, &out);
  if (pid < 0) return {};
  // Its window is up within a second; the figures are read as far into the idle as kribble's.
  std::this_thread::sleep_for(kSettle + std::chrono::seconds(1));
  Memory m = ReadMemory(pid);
  if (!Finished(pid, out)) return {};
  return m;
}

// The demo content with its modes repeated up to kModes, every picture at a path of its own.
fs::path ManyModes(const fs::path& work) {
  std::ifstream in(SourceAssets() / "demo.toml");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t first = text.find("[[modes]]"), end = text.find("\n[sdk]");
  if (first == std::string::npos || end == std::string::npos) return {};
  const std::string head = text.substr(0, first), modes = text.substr(first, end - first), tail = text.substr(end);
  std::vector<std::string> blocks;
  for (size_t at = 0; at < modes.size();) {
    size_t next = modes.find("[[modes]]", at + 1);
    if (next == std::string::npos) next = modes.size();
    blocks.push_back(modes.substr(at, next - at));
    at = next;
  }
  const fs::path pictures = work / "pictures-many";
  fs::create_directories(pictures);
  const std::regex picture("\"pictures/([a-z_]+)\\.png\""), id("ItemId = \"([a-z_]+)\"");
  std::ostringstream out;
  out << std::regex_replace(head, std::regex("resources = \"Resources\""),
                            "resources = \"" + (SourceAssets() / "Resources").string() + "\"");
  for (int i = 0; i < kModes; ++i) {
    std::string block = blocks[static_cast<size_t>(i) % blocks.size()];
    std::string linked;
    std::sregex_iterator it(block.begin(), block.end(), picture), none;
    size_t copied = 0;
    for (; it != none; ++it) {
      const std::string name = (*it)[1].str() + "_" + std::to_string(i) + ".png";
      std::error_code ec;
      if (!fs::exists(pictures / name)) fs::create_hard_link(SourceAssets() / "pictures" / ((*it)[1].str() + ".png"),
                                                             pictures / name, ec);
      if (ec) fs::copy_file(SourceAssets() / "pictures" / ((*it)[1].str() + ".png"), pictures / name, ec);
      linked += block.substr(copied, static_cast<size_t>(it->position()) - copied) + "\"" + (pictures / name).string() + "\"";
      copied = static_cast<size_t>(it->position() + it->length());
    }
    linked += block.substr(copied);
    out << std::regex_replace(linked, id, "ItemId = \"$1_" + std::to_string(i) + "\"");
  }
  out << tail;
  const fs::path file = work / "many-modes.toml";
  std::ofstream(file) << out.str();
  return file;
}

using kribble::bench::Of;
using kribble::bench::Spread;

struct Series {
  const char* name;
  std::vector<Memory> runs;
  Spread Pick(double Memory::*field) const {
    std::vector<double> v;
    for (const Memory& m : runs) v.push_back(m.*field);
    return Of(v);
  }
};

double LoadAverage() {
  double one = -1;
  std::ifstream("/proc/loadavg") >> one;
  return one;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "idle_rss: no DISPLAY; run it as `xvfb-run -a %s`\n", argv[0]);
    return 2;
  }
  const std::string kribble = FindKribble();
  const std::string earlier = argc > 1 ? argv[1] : "";
  const fs::path work = fs::temp_directory_path() / ("kribble-idle-rss-" + std::to_string(getpid()));
  fs::create_directories(work);
  const fs::path many = ManyModes(work);
  if (many.empty()) {
    std::fprintf(stderr, "idle_rss: cannot read %s\n", (SourceAssets() / "demo.toml").c_str());
    return 1;
  }
  Series demo{"kribble home, demo content"}, lots{"kribble home, 300 modes"}, events{"floor_sdl_gl idle window"},
      box{"floor_sdl_gl textured box"}, eventsLetGo{"idle window, let go"}, boxLetGo{"textured box, let go"},
      before{"earlier build, demo content"};
  std::vector<double> loads;
  for (int round = 0; round < kRounds; ++round) {
    loads.push_back(LoadAverage());
    Memory d = RunKribble(kribble, work, {}), e = RunFloor("events"), l = RunKribble(kribble, work, many),
           b = RunFloor("box"), el = RunFloor("events", true), bl = RunFloor("box", true),
           o = earlier.empty() ? Memory{0, 0, 0, 0} : RunKribble(earlier, work, {});
    if (d.rss < 0 || e.rss < 0 || l.rss < 0 || b.rss < 0 || el.rss < 0 || bl.rss < 0 || o.rss < 0) {
      std::fprintf(stderr,
                   "idle_rss: a run failed in round %d (kribble %.1f, many modes %.1f, floors %.1f %.1f %.1f %.1f, "
                   "earlier %.1f)\n",
                   round + 1, d.rss, l.rss, e.rss, b.rss, el.rss, bl.rss, o.rss);
      fs::remove_all(work);
      return 1;
    }
    demo.runs.push_back(d);
    lots.runs.push_back(l);
    events.runs.push_back(e);
    box.runs.push_back(b);
    eventsLetGo.runs.push_back(el);
    boxLetGo.runs.push_back(bl);
    before.runs.push_back(o);
  }
  fs::remove_all(work);
  Spread load = Of(loads);
  std::printf("540 x 960 window, Mesa software renderer; resident memory in MiB %.0f s into the idle, min/median/max\n"
              "of %d interleaved rounds (RssAnon, RssFile, RssShmem: medians); load average %.1f / %.1f / %.1f\n\n",
              std::chrono::duration<double>(kSettle).count(), kRounds, load.min, load.median, load.max);
  std::printf("%-28s %-25s %6s %6s %6s   %s\n", "", "VmRSS", "anon", "file", "shmem",
              "VmRSS against: idle window, the same let go, box let go");
  const double anchor = events.Pick(&Memory::rss).median, likeAnchor = eventsLetGo.Pick(&Memory::rss).median,
               boxAnchor = boxLetGo.Pick(&Memory::rss).median;
  std::vector<const Series*> rows = {&demo, &lots, &events, &box, &eventsLetGo, &boxLetGo};
  if (!earlier.empty()) rows.push_back(&before);
  for (const Series* s : rows) {
    Spread rss = s->Pick(&Memory::rss);
    std::printf("%-28s %7.1f /%7.1f /%7.1f %6.1f %6.1f %6.1f   %5.2fx %5.2fx %5.2fx%s\n", s->name, rss.min, rss.median,
                rss.max, s->Pick(&Memory::anon).median, s->Pick(&Memory::file).median, s->Pick(&Memory::shmem).median,
                rss.median / anchor, rss.median / likeAnchor, rss.median / boxAnchor,
                s == &demo ? " (target <= 1.3x the idle window)" : "");
  }
  return 0;
}
