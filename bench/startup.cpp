// Start-up side by side with its floors, interleaved, min/median/max:
// - headless: spawning `kribble --headless` until it answers "get splashScreen" after "frames 1",
//   against a program that links only libcurl and calls curl_global_init (target: 2 x that floor);
// - windowed (when DISPLAY is set): spawning kribble with a window and a script until it answers the
//   same get after its first drawn frame, against an SDL2 + OpenGL program that presents one cleared
//   frame (target: 1.3 x that floor).
// A display connection of this program's own stays open through the windowed runs, as a desktop's
// clients (its window manager at least) do: Xvfb without clients resets itself when the last one
// goes, and the next program's first connection would wait tens of ms for that, whichever program
// came next (the floor, right after a windowed kribble).
// The in-app startToFirstFrameMs (counted from the process's own start time) is printed beside.
// A second kribble (an earlier build, to compare against) is measured in the same rounds when given.
// Mesa keeps the shaders it compiled in a cache on disk (~/.cache/mesa_shader_cache), so every start
// but a user's first finds them there, as these runs do after the warm-up; with first-launch each
// windowed start (the floor's too) gets an empty cache of its own instead, as on a first launch.
//
// Usage: bench_startup [path/to/kribble [path/to/earlier/kribble]] [first-launch]
//        (default: $KRIBBLE_EXE, else ../main/kribble beside this program; the earlier one also from
//        $KRIBBLE_BEFORE_EXE)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/shared_library.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string KribblePath(int argc, char** argv) {
  if (argc > 1) return argv[1];
  if (const char* exe = std::getenv("KRIBBLE_EXE")) return exe;
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "main" / "kribble").string();
}

struct Start {
  double ms = -1;         // spawn to the marker line; negative on failure
  double inAppMs = -1;    // startToFirstFrameMs, when the program reports it
};

// Spawns a program with a script on its standard input and times it to the first output line that
// holds the marker.
// The environment of a windowed start: as this program's, or with an empty shader cache of its own.
struct StartEnvironment {
  std::string shaderCache;  // empty: Mesa's own
};

Start TimeOneStart(const std::vector<std::string>& args, const std::string& script, const std::string& marker,
                   const StartEnvironment& environment = {}) {
  int input[2], output[2];
  if (::pipe(input) != 0 || ::pipe(output) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    if (environment.shaderCache.empty() || std::string_view(*e).substr(0, 22) != "MESA_SHADER_CACHE_DIR=") variables.push_back(*e);
  }
  if (!environment.shaderCache.empty()) {
    fs::remove_all(environment.shaderCache);
    fs::create_directories(environment.shaderCache);
    variables.push_back("MESA_SHADER_CACHE_DIR=" + environment.shaderCache);
  }
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(input[1]);
    ::close(output[0]);
    return {};
  }
  ssize_t written = script.empty() ? 1 : ::write(input[1], script.data(), script.size());
  ::close(input[1]);

  Start result;
  std::string pending;
  char buffer[4096];
  ssize_t n = 0;
  while (written > 0 && (n = ::read(output[0], buffer, sizeof buffer)) > 0) {
    pending.append(buffer, static_cast<size_t>(n));
    if (result.ms < 0 && pending.find(marker) != std::string::npos) {
      result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  ::close(output[0]);
  if (size_t at = pending.find("\"startToFirstFrameMs\":"); at != std::string::npos) {
    result.inAppMs = std::atof(pending.c_str() + at + 22);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return result;
}

// The connection described above, when there is a display and libX11.
class HeldDisplay {
 public:
  HeldDisplay() {
    std::string error;
    void* x11 = kribble::OpenSharedLibrary("libX11.so.6", error);
    void* (*open)(const char*) = nullptr;
    kribble::ResolveFunction(x11, "XOpenDisplay", open, error);
    kribble::ResolveFunction(x11, "XCloseDisplay", close_, error);
    if (open && close_) display_ = open(nullptr);
  }
  ~HeldDisplay() {
    if (display_) close_(display_);
  }
  HeldDisplay(const HeldDisplay&) = delete;
  HeldDisplay& operator=(const HeldDisplay&) = delete;
  bool held() const { return display_ != nullptr; }

 private:
  int (*close_)(void*) = nullptr;
  void* display_ = nullptr;
};

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

void Print(const char* what, const Spread& s) {
  std::printf("  %-44s %7.1f / %7.1f / %7.1f ms\n", what, s.min, s.median, s.max);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kRuns = 15;
  const bool firstLaunch = argc > 1 && std::string_view(argv[argc - 1]) == "first-launch";
  if (firstLaunch) --argc;
  const std::string exe = KribblePath(argc, argv);
  std::string before = argc > 2 ? argv[2] : "";
  if (before.empty() && std::getenv("KRIBBLE_BEFORE_EXE")) before = std::getenv("KRIBBLE_BEFORE_EXE");
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string curlFloor = (here / "bench_floor_curl").string();
  const std::string sdlFloor = (here / "bench_floor_sdl_gl").string();
  const bool windowed = std::getenv("DISPLAY") && fs::exists(sdlFloor);
  std::optional<HeldDisplay> display;
  if (windowed) display.emplace();
  const fs::path data = fs::temp_directory_path() / ("kribble-startup-" + std::to_string(::getpid()));
  fs::create_directories(data);
  const std::vector<std::string> headless = {exe, "--headless", "--data-dir", data.string(), "--pictures-dir",
                                             (data / "pictures").string()};
  const std::string script = "frames 1\nget splashScreen\nquit\n";
  fs::path scriptFile = data / "first-frame.txt";
  std::vector<std::string> window = {exe, "--data-dir", data.string(), "--pictures-dir", (data / "pictures").string(),
                                     "--script", scriptFile.string()};
  // The scripted window answers frame-stats with the in-app figure.
  std::ofstream(scriptFile) << "frames 1\nget splashScreen\nframe-stats 1\nquit\n";
  const std::string reply = "\"reply\":\"get\"";
  StartEnvironment windowEnvironment;
  if (firstLaunch) windowEnvironment.shaderCache = (data / "shader-cache").string();
  auto withExe = [](std::vector<std::string> args, const std::string& program) {
    args[0] = program;
    return args;
  };

  std::vector<double> kribbleHeadless, curl, kribbleWindow, sdl, inApp, beforeHeadless, beforeWindow;
  auto fail = [&](const char* what, int run) {
    std::fprintf(stderr, "bench_startup: %s did not answer (run %d)\n", what, run + 1);
    fs::remove_all(data);
    return 1;
  };
  // Warms the file cache.
  TimeOneStart(headless, script, reply);
  if (!before.empty()) TimeOneStart(withExe(headless, before), script, reply);
  TimeOneStart({curlFloor}, "", "first frame");
  if (windowed) {
    TimeOneStart(window, "", reply, windowEnvironment);
    if (!before.empty()) TimeOneStart(withExe(window, before), "", reply, windowEnvironment);
    TimeOneStart({sdlFloor}, "", "first frame", windowEnvironment);
  }
  for (int i = 0; i < kRuns; ++i) {
    Start k = TimeOneStart(headless, script, reply);
    if (k.ms < 0) return fail("kribble --headless", i);
    kribbleHeadless.push_back(k.ms);
    if (!before.empty()) {
      Start b = TimeOneStart(withExe(headless, before), script, reply);
      if (b.ms < 0) return fail("the earlier kribble --headless", i);
      beforeHeadless.push_back(b.ms);
    }
    Start c = TimeOneStart({curlFloor}, "", "first frame");
    if (c.ms < 0) return fail("the curl floor", i);
    curl.push_back(c.ms);
    if (!windowed) continue;
    Start w = TimeOneStart(window, "", reply, windowEnvironment);
    if (w.ms < 0) return fail("kribble in a window", i);
    kribbleWindow.push_back(w.ms);
    if (w.inAppMs >= 0) inApp.push_back(w.inAppMs);
    if (!before.empty()) {
      Start b = TimeOneStart(withExe(window, before), "", reply, windowEnvironment);
      if (b.ms < 0) return fail("the earlier kribble in a window", i);
      beforeWindow.push_back(b.ms);
    }
    Start f = TimeOneStart({sdlFloor}, "", "first frame", windowEnvironment);
    if (f.ms < 0) return fail("the SDL2 + OpenGL floor", i);
    sdl.push_back(f.ms);
  }
  fs::remove_all(data);

  std::printf("start-up to the first frame, %d interleaved runs each, min / median / max%s\n", kRuns,
              firstLaunch ? "; windowed starts each with an empty shader cache, as on a first launch" : "");
  Spread h = Of(kribbleHeadless), c = Of(curl);
  Print("kribble --headless, frames 1", h);
  if (!beforeHeadless.empty()) Print("earlier kribble --headless, frames 1", Of(beforeHeadless));
  Print("floor: libcurl, curl_global_init", c);
  bool met = h.median <= 2 * c.median;
  std::printf("  headless: %.2f x the floor (target 2 x) -> %s\n", h.median / c.median, met ? "met" : "NOT met");
  if (windowed) {
    if (!display->held()) std::printf("  (no display connection of its own held: starts may wait for the display server's reset)\n");
    Spread w = Of(kribbleWindow), f = Of(sdl);
    Print("kribble in a window, first drawn frame", w);
    if (!beforeWindow.empty()) Print("earlier kribble in a window, first frame", Of(beforeWindow));
    Print("floor: SDL2 + OpenGL, one cleared frame", f);
    if (!inApp.empty()) Print("kribble's own startToFirstFrameMs", Of(inApp));
    bool windowMet = w.median <= 1.3 * f.median;
    std::printf("  windowed: %.2f x the floor (target 1.3 x) -> %s\n", w.median / f.median, windowMet ? "met" : "NOT met");
    met = met && windowMet;
  } else {
    std::printf("  windowed: skipped (no DISPLAY or no bench_floor_sdl_gl)\n");
  }
  return met ? 0 : 1;
}
