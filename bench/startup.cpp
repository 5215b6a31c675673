// Process start to the first frame of the demo scene, headless: `kribble --headless` reads
// "frames 1" and "get splashScreen", and the time until the reply to the get arrives is taken,
// ten times; the median is printed. Target: under 150 ms.
//
// Usage: bench_startup [path/to/kribble]   (default: $KRIBBLE_EXE, else ../main/kribble beside this program)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string KribblePath(int argc, char** argv) {
  if (argc > 1) return argv[1];
  if (const char* exe = std::getenv("KRIBBLE_EXE")) return exe;
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "main" / "kribble").string();
}

// Milliseconds from spawning kribble to the line that answers the get; negative on failure.
double TimeOneStart(const std::string& exe, const std::string& dataDir) {
  int input[2], output[2];
  if (::pipe(input) != 0 || ::pipe(output) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  std::vector<std::string> args = {exe, "--headless", "--data-dir", dataDir, "--pictures-dir", dataDir + "/pictures"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  if (spawned != 0) {
    ::close(input[1]);
    ::close(output[0]);
    return -1;
  }
  const std::string script = "frames 1\nget splashScreen\nquit\n";
  ssize_t written = ::write(input[1], script.data(), script.size());
  ::close(input[1]);

  double elapsed = -1;
  std::string pending;
  char buffer[4096];
  ssize_t n = 0;
  while (written > 0 && (n = ::read(output[0], buffer, sizeof buffer)) > 0) {
    pending.append(buffer, static_cast<size_t>(n));
    if (elapsed < 0 && pending.find("\"reply\":\"get\"") != std::string::npos) {
      elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  ::close(output[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string exe = KribblePath(argc, argv);
  const fs::path data = fs::temp_directory_path() / ("kribble-startup-" + std::to_string(::getpid()));
  fs::create_directories(data);
  std::vector<double> times;
  TimeOneStart(exe, data.string());  // warms the file cache
  for (int i = 0; i < 10; ++i) {
    double ms = TimeOneStart(exe, data.string());
    if (ms < 0) {
      std::fprintf(stderr, "bench_startup: %s did not answer (run %d)\n", exe.c_str(), i + 1);
      fs::remove_all(data);
      return 1;
    }
    times.push_back(ms);
  }
  fs::remove_all(data);
  std::sort(times.begin(), times.end());
  const double median = (times[4] + times[5]) / 2;
  std::printf("startup to first frame (headless, demo content): median %.1f ms, min %.1f ms, max %.1f ms over 10 runs\n",
              median, times.front(), times.back());
  std::printf("target: under 150 ms -> %s\n", median < 150 ? "met" : "NOT met");
  return median < 150 ? 0 : 1;
}
