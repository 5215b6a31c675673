// Peak memory of a launch whose every reply is at its limit: a 32 MiB catalogue (as many entries as
// fit, the first two with a video, a banner and an icon each), every medium 256 MiB, and a push reply
// of 1 MiB (one notification is sent once the media are in). The servers run in a child process, so
// the figures are the app's own. Prints the peak RSS of the launch above the RSS before it, and the
// longest frame, over a few launches (min/median/max).
//
//   bench_launch_at_limits [launches]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_app.hpp"
#include "engine/core/operation_table.hpp"

namespace kribble {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kCatalogueLimit = uint64_t{32} << 20;
constexpr uint64_t kMediumLimit = uint64_t{256} << 20;
constexpr uint64_t kPushLimit = uint64_t{1} << 20;

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Writes in blocks of 1 MiB and cuts the last one to what is left: 256 MiB is 256 whole blocks,
// while 1.5 MiB would be one block and then 512 KiB. Every byte is 'm', so the push reply made
// with it is not JSON.
void WriteFilled(const std::string& path, uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  const std::string block(1 << 20, 'm');
  for (uint64_t done = 0; done < size; done += block.size()) {
    out.write(block.data(), std::streamsize(std::min<uint64_t>(block.size(), size - done)));
  }
}

// Exactly `size` bytes of catalogue: entries until the next would not fit, then blanks.
std::string CatalogueAtLimit(uint64_t size, const std::string& mediaBase) {
  // The size must at least hold this head and the tail, since the padding below is an unsigned
  // difference.
  std::string json = "{\"status\":true,\"message\":\"Data found\",\"data\":[";
  json.reserve(size);
  const std::string tail = "]}";
  // No end condition: the size check in the body ends the loop.
  for (int i = 0;; ++i) {
    const std::string n = std::to_string(i);
    // Two entries with three media each make the six files that RunLaunch waits for; the other
    // entries carry empty addresses.
    const bool media = i < 2;
    auto url = [&](const char* kind, const char* ext) {
      // The slash goes out as \/, an escape JSON allows; mediaBase must come already escaped the
      // same way.
      return media ? mediaBase + "\\/" + kind + n + ext : std::string();
    };
    // The comma leads every entry but the first, so stopping before any entry leaves none
    // trailing.
    std::string entry = std::string(i ? "," : "") + "{\"id\":\"" + n + "\",\"cat_id\":\"7\",\"appname\":\"App " + n +
                        "\",\"appstoreid\":\"com.fernhollow.app" + n + "\",\"appiconname\":\"icon\",\"appiconurl\":\"" +
                        url("icon", ".jpg") + "\",\"appbannername\":\"wide\",\"appbannerurl\":\"" +
                        url("banner", ".jpg") + "\",\"appdownloads\":\"1M+\",\"appbannervideourl\":\"\","
                        "\"appvideoname\":\"promo\",\"appvideourl\":\"" + url("video", ".mp4") +
                        "\",\"appvideotype\":\"1\",\"appdescription\":\"Build and trade in a world of your own.\\nNew "
                        "levels weekly.\",\"appstoreindex\":\"" + n +
                        "\",\"device_type\":\"android\",\"created_at\":\"2024-03-01 10:00:00\",\"is_active\":\"1\","
                        "\"cat_name\":\"Kribble\"}";
    // Counting the tail here keeps the blank count below from going under zero.
    if (json.size() + entry.size() + tail.size() > size) break;
    json += entry;
  }
  // The blanks fall between the last entry and the closing bracket, where JSON ignores them. With
  // 300 bytes left and a tail of 2, 298 blanks bring the text to exactly the size.
  json.append(size - json.size() - tail.size(), ' ');
  json += tail;
  return json;
}

struct Launch {
  double peakAboveMiB = 0;
  double peakMiB = 0;
  double longestFrameMs = 0;
  double seconds = 0;
  size_t media = 0;
};

Launch RunLaunch(const fs::path& data, const bench::ChildServers& servers) {
  auto content = LoadContent(KRIBBLE_SOURCE_DIR "/assets/demo.toml",
                             [&] { return "http://127.0.0.1:" + std::to_string(servers.port(0)); });
  if (!content.ok()) {
    std::fprintf(stderr, "%s\n", content.error().c_str());
    std::exit(1);
  }
  content->pushApiUrl = "http://127.0.0.1:" + std::to_string(servers.port(2)) + "/notifications";
  // Read after the content is loaded, so the content counts towards the baseline and not the
  // launch.
  const double before = bench::StatusMiB("VmRSS");
  // VmHWM is a high-water mark of the whole process; without the reset a later launch would report
  // the peak of an earlier one.
  bench::ResetPeakRss();
  Launch launch;
  const auto start = Clock::now();
  {
    // The engine lives in this inner block, so its teardown is over before the time and the peak
    // are read. The scene builder holds content by reference, which is why content is declared
    // outside.
    Engine engine(std::make_unique<RealTimeSource>());
    bench::ProvideAppServices(engine, data, *content);
    engine.SetSceneBuilder([&content](Engine& e) { BuildAppScene(e, *content); });
    engine.BuildScene();
    auto next = Clock::now();
    int quiet = 0;
    bool pushed = false;
    // Until every medium is in (six of them) and nothing has been in flight for a second.
    while (quiet < 60) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
      // A frame up to 50 ms late is made up by running the next ones without sleeping; beyond that
      // the schedule restarts from now, so one long stall is not followed by a burst of frames.
      if (Clock::now() > next + std::chrono::milliseconds(50)) next = Clock::now();
      // Timed from after the sleep to before the directory scan, so neither counts as frame time.
      const auto frameStart = Clock::now();
      engine.RunFrame();
      launch.longestFrameMs =
          std::max(launch.longestFrameMs, std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
      size_t stored = 0;
      for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        // Only a file of the full 256 MiB counts, so a partly written one does not, nor does a
        // name that starts with a dot.
        stored += !name.starts_with(".") && entry.is_regular_file() && entry.file_size() == kMediumLimit;
      }
      launch.media = stored;
      if (stored == 6 && !pushed) {
        pushed = true;
        (void)engine.operations().Invoke("NotificationManagerScript.SendNotification", std::nullopt);
      }
      // Stays at 0 until the push is sent, and any request in flight sets it back to 0; 60 idle
      // frames of 16.667 ms are the one second.
      quiet = (pushed && engine.Get<WebClient>().inFlight() == 0) ? quiet + 1 : 0;
      if (std::chrono::duration<double>(Clock::now() - start).count() > 600) {
        std::fprintf(stderr, "the launch did not settle (%zu media stored)\n", stored);
        std::exit(1);
      }
    }
  }
  launch.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  launch.peakMiB = bench::StatusMiB("VmHWM");
  launch.peakAboveMiB = launch.peakMiB - before;
  return launch;
}

}  // namespace
}  // namespace kribble

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int launches = argc > 1 ? std::atoi(argv[1]) : 3;
  const fs::path root = fs::temp_directory_path() / ("kribble-bench-limits-" + std::to_string(::getpid()));
  fs::create_directories(root);
  // Written once, before the servers start; this one file answers for all six media.
  kribble::WriteFilled((root / "medium.bin").string(), kribble::kMediumLimit);
  kribble::WriteFilled((root / "push.json").string(), kribble::kPushLimit);
  kribble::bench::ChildServers servers([&](auto& made) {
    // All three are made first because the catalogue's text needs the port of the media server.
    for (int i = 0; i < 3; ++i) made.push_back(std::make_unique<kribble::testing::FileServer>());
    const std::string base = "http:\\/\\/127.0.0.1:" + std::to_string(made[1]->port()) + "\\/media";
    kribble::WriteFile((root / "catalogue.json").string(), kribble::CatalogueAtLimit(kribble::kCatalogueLimit, base));
    made[0]->SetFilePath((root / "catalogue.json").string(), kribble::kCatalogueLimit, "\"c\"");
    made[1]->SetFilePath((root / "medium.bin").string(), kribble::kMediumLimit, "\"m\"");
    made[2]->SetFilePath((root / "push.json").string(), kribble::kPushLimit, "\"p\"");
    // The order fixes the indexes RunLaunch uses: 0 is the catalogue and 2 the push reply. The
    // media port reaches the app only through the catalogue's addresses.
    return std::vector<int>{made[0]->port(), made[1]->port(), made[2]->port()};
  });
  std::vector<kribble::Launch> runs;
  for (int i = 0; i < launches; ++i) {
    // A fresh directory for each launch, so no media from the launch before are found or counted.
    const fs::path data = root / ("data" + std::to_string(i));
    fs::create_directories(data);
    runs.push_back(kribble::RunLaunch(data, servers));
    std::printf("launch %d: peak RSS %.1f MiB (%.1f above the RSS before it), longest frame %.1f ms, %.1f s, %zu media\n",
                i + 1, runs.back().peakMiB, runs.back().peakAboveMiB, runs.back().longestFrameMs, runs.back().seconds,
                runs.back().media);
    std::fflush(stdout);
    // Frees the launch's 1.5 GiB of media (6 x 256 MiB) before the next one.
    fs::remove_all(data);
  }
  // Stopped before the files they serve are removed.
  servers.Stop();
  fs::remove_all(root);
  // Sorts each figure by itself, so the columns of different rows may come from different
  // launches. For an even count the median is the upper of the middle two: v[2] of 4.
  auto stats = [&](double kribble::Launch::*field) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    std::printf("%8.1f %8.1f %8.1f\n", v.front(), v[v.size() / 2], v.back());
  };
  std::printf("catalogue 32 MiB, 6 media of 256 MiB, push reply 1 MiB     min   median      max\n");
  std::printf("  peak RSS (MiB)                                     ");
  stats(&kribble::Launch::peakMiB);
  std::printf("  peak RSS above the RSS before the launch (MiB)     ");
  stats(&kribble::Launch::peakAboveMiB);
  std::printf("  longest frame (ms)                                 ");
  stats(&kribble::Launch::longestFrameMs);
  return 0;
}
