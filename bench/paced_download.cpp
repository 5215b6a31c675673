// The real kribble binary in a scripted window downloading a 50 MB add-on file that a loopback server
// paces at 5 MB/s, as a user sees it (the install page's progress bar and label redrawn as the body
// arrives, 60 frames a second on the real clock), side by side in interleaved rounds with
// `curl -s -o FILE` of the same file from the same server in a child process. Whole-process CPU (all
// threads) per MB of the body: kribble's from the tap on the install page's button to the frame of
// the commit's "SaveWorldData" lines, with and without the content's sha256; curl's over its whole
// run, and the part of kribble's that its main thread spent (it lays out and draws the frames). The
// file server runs in a child process of its own, the demo server of the promotion media in the
// benchmark's process (a user's servers are not in the app); each stored file is compared byte for
// byte.
//   bench_paced_download [ROUNDS [EARLIER_KRIBBLE]]     (default 4 rounds; an earlier build in the same rounds)
// Needs a display: run it under `xvfb-run -a`. Target: kribble within 4x curl's CPU.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_app.hpp"
#include "bench/bench_figures.hpp"
#include "bench/outside_demo_server.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint64_t kSize = 50'000'000;
constexpr uint64_t kPace = 5'000'000;  // bytes a second
constexpr double kMB = 1e6;

using kribble::bench::FindKribble;

// The demo content beside its pictures and skins, mode 0's add-on at url, with or without its digest.
fs::path WriteContent(const kribble::bench::OutsideDemoServer& demo, const fs::path& dir, const std::string& url,
                      const std::string& sha256) {
  std::string content = demo.ContentIn(dir);
  auto replaceLine = [&](const std::string& start, const std::string& line) {
    const size_t at = content.find(start);
    if (at == std::string::npos) std::abort();
    content.replace(at, content.find('\n', at) - at, line);
  };
  // Mode 0's item is the first one in the file.
  replaceLine("ItemFilesURL = ", "ItemFilesURL = \"" + url + "\"");
  replaceLine("sha256 = ", sha256.empty() ? "" : "sha256 = \"" + sha256 + "\"");
  const fs::path file = dir / (sha256.empty() ? "plain.toml" : "checked.toml");
  std::ofstream(file) << content;
  return file;
}

struct Run {
  double cpuMs = -1;
  double mainMs = -1;  // of those, the main thread's
  double seconds = -1;
};

// The CPU time one thread has run, from the scheduler's own count.
double ThreadCpuMs(pid_t pid, pid_t tid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
  double ns = -1;
  return file >> ns ? ns / 1e6 : -1;
}

// One kribble run: past the splash once the promotion video is cached, onto mode 0's install page,
// then the tap and paced frames until well after the body is in. The CPU is read when the first
// `get` answers (just before the tap) and when the commit's first line arrives.
Run RunKribble(const std::string& kribble, const fs::path& work, const fs::path& content) {
  fs::remove_all(work / "data");
  fs::create_directories(work / "data");
  const fs::path script = work / "script.txt";
  std::ofstream(script) << "wait 3.2\ntouch\nframes 3\nwait-log video is downloaded 30\n"
                        << "tap SelectMode0\nframes 10\ntap LaunchMode\nframes 2\ntap NextModScreen1\nframes 2\n"
                        << "tap NextAbout\nframes 2\ntap NextHowToInstall\nwait-real 1\n"
                        << "get downloadInstallText\ntap onPressedDownloadOrInstallButton\n"
                        << "wait-real " << (kSize / kPace + 2) << "\nget downloadInstallText\nquit\n";
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const std::string data = (work / "data").string(), pictures = (work / "pictures").string();
    ::execl(kribble.c_str(), kribble.c_str(), "--data-dir", data.c_str(), "--pictures-dir", pictures.c_str(),
            "--script", script.c_str(), "--content", content.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");
  Run run;
  double cpuAtTap = -1, mainAtTap = -1;
  Clock::time_point tap;
  int gets = 0;
  bool played = false;
  char buffer[1 << 16];
  while (std::fgets(buffer, sizeof buffer, lines)) {
    const std::string line = buffer;
    if (line.find("\"reply\":\"error\"") != std::string::npos) std::fprintf(stderr, "%s", line.c_str());
    if (line.find("\"reply\":\"get\"") != std::string::npos && ++gets == 1) {
      cpuAtTap = kribble::bench::ProcessCpuMs(pid);
      mainAtTap = ThreadCpuMs(pid, pid);
      tap = Clock::now();
    } else if (gets == 1 && run.cpuMs < 0 && line.find("\"text\":\"SaveWorldData : \"") != std::string::npos) {
      run.cpuMs = kribble::bench::ProcessCpuMs(pid) - cpuAtTap;
      run.mainMs = ThreadCpuMs(pid, pid) - mainAtTap;
      run.seconds = std::chrono::duration<double>(Clock::now() - tap).count();
    } else if (gets == 2) {
      played = line.find("\"text\":\"play\"") != std::string::npos;
    }
  }
  std::fclose(lines);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const fs::path stored = work / "data" / "forest_friends.mcaddon";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !played || cpuAtTap < 0 || !fs::exists(stored) ||
      !kribble::bench::SameFiles(stored, work / "source.bin")) {
    std::fprintf(stderr, "paced_download: the kribble run failed (exit %d, label %s)\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1, played ? "play" : "not play");
    return {};
  }
  return run;
}

// `curl -s -o FILE URL` in a child process; its CPU from wait4.
Run RunCurl(const std::string& url, const fs::path& file) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execlp("curl", "curl", "-s", "-o", file.c_str(), url.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      fs::file_size(file) != kSize) {
    std::fprintf(stderr, "paced_download: curl failed\n");
    return {};
  }
  fs::remove(file);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuMs = 1e3 * static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              1e-3 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "paced_download: no DISPLAY; run it as `xvfb-run -a %s`\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const std::string kribble = FindKribble();
  const fs::path work = fs::temp_directory_path() / ("kribble-paced-download-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path source = work / "source.bin";
  kribble::bench::WriteRandomFile(source, kSize);
  kribble::bench::ChildServers server([&](auto& servers) {
    servers.push_back(std::make_unique<kribble::testing::FileServer>());
    servers.back()->SetFilePath(source.string(), kSize, "\"bench\"");
    servers.back()->SetPace(kPace);
    return std::vector<int>{servers.back()->port()};
  });
  // After the fork: the demo server's threads stay in this process.
  kribble::bench::OutsideDemoServer demo;
  if (kribble::Status started = demo.Start(work / "content"); !started) {
    std::fprintf(stderr, "paced_download: the demo server did not start: %s\n", started.error().c_str());
    fs::remove_all(work);
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port(0)) + "/file.mcaddon";
  const fs::path checked = WriteContent(demo, work / "content", url, kribble::bench::Sha256Of(source));
  const fs::path plain = WriteContent(demo, work / "content", url, "");
  struct Kind {
    std::string name;
    std::string kribble;  // empty: curl
    fs::path content;
    std::vector<double> perMB, mainPerMB, seconds;
  };
  std::vector<Kind> kinds{{"kribble, window, sha256", kribble, checked, {}, {}, {}},
                          {"kribble, window, no sha256", kribble, plain, {}, {}, {}},
                          {"curl -s -o FILE", "", {}, {}, {}, {}}};
  if (argc > 2) {
    kinds.push_back({"earlier build, sha256", argv[2], checked, {}, {}, {}});
    kinds.push_back({"earlier build, no sha256", argv[2], plain, {}, {}, {}});
  }
  for (int round = 0; round < rounds; ++round) {
    // Each in turn first, so that none always finds the caches another left.
    for (size_t i = 0; i < kinds.size(); ++i) {
      Kind& kind = kinds[(static_cast<size_t>(round) + i) % kinds.size()];
      const Run run = kind.kribble.empty() ? RunCurl(url, work / "curl.bin") : RunKribble(kind.kribble, work, kind.content);
      if (run.cpuMs < 0) {
        fs::remove_all(work);
        return 1;
      }
      kind.perMB.push_back(run.cpuMs / (static_cast<double>(kSize) / kMB));
      kind.mainPerMB.push_back(run.mainMs / (static_cast<double>(kSize) / kMB));
      kind.seconds.push_back(run.seconds);
    }
    std::fprintf(stderr, "  round %d:", round + 1);
    for (const Kind& kind : kinds) std::fprintf(stderr, " %s %.2f;", kind.name.c_str(), kind.perMB.back());
    std::fprintf(stderr, "\n");
  }
  server.Stop();
  fs::remove_all(work);
  double load[3] = {};
  ::getloadavg(load, 3);
  std::printf("%.0f MB at %.0f MB/s from a loopback server; whole-process CPU (all threads) in ms per MB;\n"
              "min/median/max of %d interleaved rounds; load average %.1f %.1f %.1f\n\n",
              static_cast<double>(kSize) / kMB, static_cast<double>(kPace) / kMB, rounds, load[0], load[1], load[2]);
  const kribble::bench::Spread anchor = kribble::bench::Of(kinds[2].perMB);
  for (const Kind& kind : kinds) {
    const kribble::bench::Spread cpu = kribble::bench::Of(kind.perMB), time = kribble::bench::Of(kind.seconds);
    std::printf("%-27s %6.2f /%6.2f /%6.2f ms/MB   %5.2fx curl   (%.1f s)", kind.name.c_str(), cpu.min, cpu.median,
                cpu.max, cpu.median / anchor.median, time.median);
    if (!kind.kribble.empty()) {
      const kribble::bench::Spread main = kribble::bench::Of(kind.mainPerMB);
      std::printf("   main thread %.2f / %.2f / %.2f", main.min, main.median, main.max);
    }
    std::printf("\n");
  }
  std::printf("\ntarget: kribble within 4x curl's CPU per MB\n");
  return 0;
}
