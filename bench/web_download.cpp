// The app's own download path, from the tap on the install page's button to the "play" label, side
// by side with `curl -o FILE && sync FILE` to the same file system, interleaved round by round. The
// file comes from a loopback server in a child process (sendfile from a file on disk, so it costs the
// measured process nothing); the app runs the real scene at 60 frames a second on the real clock.
// Each round's stored file is compared byte for byte with the server's.
//
// Prints, for each size and with and without a sha256 in the content: tap to "play" against
// curl + sync (min/median/max and their ratio), the process's CPU time (all threads) against
// curl's, the peak RSS above the idle RSS, and the longest frame from the tap to the label.
//
//   bench_web_download [rounds] [megabytes...]     (default: 5 rounds of 100 and 1000 MB)
#include <fcntl.h>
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/uim_anager.hpp"
#include "bench/bench_app.hpp"
#include "bench/bench_figures.hpp"
#include "engine/storage/sha256.hpp"
#include "engine/ui/button.hpp"

namespace kribble {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Figures {
  std::vector<double> app, curl, appCpu, curlCpu, peakAboveIdle, longestFrameMs;
};

// The app, built once per case, on the install page of mode 0.
class App {
 public:
  App(const fs::path& data, const std::string& url, const std::optional<std::string>& sha256) {
    auto content = LoadContent(KRIBBLE_SOURCE_DIR "/assets/demo.toml", [] { return std::string("http://127.0.0.1:9"); });
    if (!content.ok()) {
      std::fprintf(stderr, "%s\n", content.error().c_str());
      std::exit(1);
    }
    content_ = std::make_unique<Content>(std::move(*content));
    content_->modes[0].ItemData.ItemFilesURL = url;
    content_->modes[0].ItemData.sha256 = sha256;
    engine_ = std::make_unique<Engine>(std::make_unique<RealTimeSource>());
    Engine& e = *engine_;
    bench::ProvideAppServices(e, data, *content_);
    e.SetSceneBuilder([this](Engine& built) { BuildAppScene(built, *content_); });
    e.BuildScene();
    // Past the splash (3 s of loading), onto mode 0's install page.
    Frames(220);
    e.input().QueuePointerPress();
    Frames(2);
    for (const char* button : {"SelectMode0", "LaunchMode", "NextModScreen1", "NextAbout", "NextHowToInstall"}) {
      Tap(button);
      Frames(2);
    }
    Frames(60);
  }
  ~App() {
    engine_.reset();
  }

  Engine& engine() { return *engine_; }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  // One frame at 60 Hz: the step's own duration.
  double Frame() {
    next_ += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next_);
    if (Clock::now() > next_ + std::chrono::milliseconds(50)) next_ = Clock::now();
    const auto start = Clock::now();
    engine_->RunFrame();
    return Seconds(Clock::now() - start) * 1000.0;
  }
  void Tap(const char* name) {
    auto object = engine_->FindObject(name);
    if (!object.ok() || !(*object)->GetComponent<Button>()) {
      std::fprintf(stderr, "no button %s\n", name);
      std::exit(1);
    }
    (*object)->GetComponent<Button>()->Click();
  }
  std::string Label() {
    return app::UIMAnager::Instance(*engine_)->downloadInstallText ? app::UIMAnager::Instance(*engine_)->downloadInstallText->text() : "";
  }
  // Back to "Download" for the next round: the stored file goes and the mode is chosen again.
  void Reset(const std::string& stored) {
    fs::remove(stored);
    app::UIMAnager& ui = *app::UIMAnager::Instance(*engine_);
    ui.ModsData[0]->isDownloaded = false;
    ui.BackToHome();
    Frames(2);
    for (const char* button : {"SelectMode0", "LaunchMode", "NextModScreen1", "NextAbout", "NextHowToInstall"}) {
      Tap(button);
      Frames(2);
    }
  }

 private:
  std::unique_ptr<Content> content_;
  std::unique_ptr<Engine> engine_;
  Clock::time_point next_ = Clock::now();
};

void RunCase(const fs::path& root, const std::string& source, uint64_t size, bool withSha, int rounds, int port) {
  const fs::path data = root / "data";
  fs::create_directories(data);
  std::optional<std::string> sha;
  if (withSha) sha = bench::Sha256Of(source);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/file";
  App app(data, url, sha);
  const std::string stored = (data / "forest_friends.mcaddon").string();
  const std::string curlFile = (data / "curl.bin").string();
  const double idleMiB = bench::StatusMiB("VmRSS");
  Figures f;
  for (int round = 0; round < rounds; ++round) {
    auto runApp = [&] {
      ::sync();
      app.Frames(10);
      bench::ResetPeakRss();
      const double cpu0 = bench::CpuSeconds(RUSAGE_SELF);
      const auto tap = Clock::now();
      app.Tap("onPressedDownloadOrInstallButton");
      double longest = 0;
      while (app.Label() != "play") {
        longest = std::max(longest, app.Frame());
        if (Seconds(Clock::now() - tap) > 300) {
          std::fprintf(stderr, "the download did not finish\n");
          std::exit(1);
        }
      }
      f.app.push_back(Seconds(Clock::now() - tap));
      f.appCpu.push_back(bench::CpuSeconds(RUSAGE_SELF) - cpu0);
      f.peakAboveIdle.push_back(bench::StatusMiB("VmHWM") - idleMiB);
      f.longestFrameMs.push_back(longest);
      if (!bench::SameFiles(stored, source)) {
        std::fprintf(stderr, "the stored file differs from the server's\n");
        std::exit(1);
      }
      app.Reset(stored);
    };
    auto runCurl = [&] {
      ::sync();
      const double cpu0 = bench::CpuSeconds(RUSAGE_CHILDREN);
      const auto start = Clock::now();
      const std::string command = "curl -s -o '" + curlFile + "' '" + url + "' && sync '" + curlFile + "'";
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
      }
      f.curl.push_back(Seconds(Clock::now() - start));
      f.curlCpu.push_back(bench::CpuSeconds(RUSAGE_CHILDREN) - cpu0);
      if (fs::file_size(curlFile) != size) std::exit(1);
      fs::remove(curlFile);
    };
    // Interleaved, and in turn first, so that neither always finds the caches the other left.
    if (round % 2 == 0) {
      runApp();
      runCurl();
    } else {
      runCurl();
      runApp();
    }
    std::printf("  round %d: app %.3f s, curl+sync %.3f s\n", round + 1, f.app.back(), f.curl.back());
    std::fflush(stdout);
  }
  auto stats = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "%8.3f %8.3f %8.3f", v.front(), v[v.size() / 2], v.back());
    return std::string(text);
  };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("%llu MB, %s sha256, %d rounds                min   median      max\n",
              static_cast<unsigned long long>(size / 1000000), withSha ? "with" : "without", rounds);
  std::printf("  tap to \"play\" (s)                      %s\n", stats(f.app).c_str());
  std::printf("  curl -o + sync (s)                     %s\n", stats(f.curl).c_str());
  std::printf("  ratio of medians                       %.3f (target <= 1.05)\n", median(f.app) / median(f.curl));
  std::printf("  app CPU, all threads (s)               %s\n", stats(f.appCpu).c_str());
  std::printf("  curl + sync CPU (s)                    %s\n", stats(f.curlCpu).c_str());
  std::printf("  peak RSS above idle %.1f MiB (MiB)     %s (target <= 64)\n", idleMiB, stats(f.peakAboveIdle).c_str());
  std::printf("  longest frame, tap to label (ms)       %s (target < 4)\n", stats(f.longestFrameMs).c_str());
  std::fflush(stdout);
  fs::remove_all(data);
}

}  // namespace
}  // namespace kribble

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  std::vector<uint64_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10) * 1000 * 1000);
  if (sizes.empty()) sizes = {100'000'000, 1'000'000'000};

  const fs::path root = fs::temp_directory_path() / ("kribble-bench-download-" + std::to_string(::getpid()));
  fs::create_directories(root);
  for (uint64_t size : sizes) {
    const std::string source = (root / "source.bin").string();
    kribble::bench::WriteRandomFile(source, size);
    ::sync();
    kribble::bench::ChildServers server([&](auto& servers) {
      servers.push_back(std::make_unique<kribble::testing::FileServer>());
      servers.back()->SetFilePath(source, size, "\"bench\"");
      return std::vector<int>{servers.back()->port()};
    });
    for (bool withSha : {false, true}) kribble::RunCase(root, source, size, withSha, rounds, server.port(0));
    server.Stop();
    fs::remove(source);
  }
  fs::remove_all(root);
  return 0;
}
