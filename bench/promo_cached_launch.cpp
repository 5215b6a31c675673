// A launch whose 10,000 catalogue entries have all their media cached: every flag of the three kinds
// must be set before the data-arrived event, within 50 ms, and no medium is requested. The engine's
// file log sink is attached unless NO_FILE_LOG is set.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench/promo_catalogue_text.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/file_log_sink.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using FernHollowSdk::FernHollowSdkManager;

// Times the promotion manager inside a running engine, from the log line that follows storing the
// catalogue to its arrival event. main fills a scratch directory, serves the catalogue over
// loopback HTTP from a second thread, and steps frames itself until the event comes. StoredMark
// takes the start time from the log and EventProbe the end time from the event, so both must be
// attached before the first frame.
constexpr int kEntries = 10000;

// Notes when the manager has stored the catalogue (its log line right before the cache routines).
class StoredMark final : public kribble::LogSink {
 public:
  void Write(const kribble::LogEntry& entry) override {
    // The match is exact, spelling included: if the logged text changes, stored keeps the clock's
    // epoch and the measured interval becomes meaningless.
    if (entry.text == "All Data arrives sucessfully") stored = Clock::now();
  }
  Clock::time_point stored;
};

class EventProbe final : public kribble::ComponentOf<EventProbe> {
 public:
  static constexpr const char* kTypeName = "EventProbe";
  void OnArrive() {
    // Taken before the loop, so counting the flags adds nothing to the measured time.
    at = Clock::now();
    for (const auto& e : FernHollowSdkManager::Instance(engine())->crossPromoAssetsRoot.data) {
      // Adds up to three per entry and is not reset, so a second event would double the total and
      // fail the equality check in main.
      flagged += e->isVideoDownloaded + e->isBannerDownloaded + e->isIconDownloaded;
    }
    arrived = true;
  }
  Clock::time_point at;
  int flagged = 0;
  bool arrived = false;

 protected:
  void OnEnable() override { FernHollowSdkManager::OnDataArrive(engine()).Subscribe(this, &EventProbe::OnArrive); }
};

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kribble-bench-launch-XXXXXX").string();
  // mkdtemp replaces the X's in place, which is why pattern is not const.
  if (!mkdtemp(pattern.data())) return 1;
  const std::string dataDir = pattern;
  for (int i = 0; i < kEntries; ++i) {
    const std::string app = dataDir + "/App " + std::to_string(i);
    // The names join appname and the media name from the catalogue text, so entry 12 gets "App
    // 12promo.mp4", "App 12wide.jpg" and "App 12icon.jpg".
    for (const char* suffix : {"promo.mp4", "wide.jpg", "icon.jpg"}) std::ofstream(app + suffix) << 'x';
  }

  httplib::Server server;
  std::atomic<int> mediaRequests{0};
  const std::string body = kribble::bench::LargeCatalogue(kEntries);
  server.Post("/catalogue", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/json");
  });
  server.Get(R"(/media/.*)", [&](const httplib::Request&, httplib::Response& res) {
    ++mediaRequests;
    res.status = 404;
  });
  // Binding comes before the thread starts, so the port is known when the scene builder puts it in
  // the URL.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  kribble::Engine engine;
  auto mark = std::make_shared<StoredMark>();
  engine.log().AddSink(mark);
  if (!std::getenv("NO_FILE_LOG")) engine.log().AddSink(std::make_shared<kribble::FileLogSink>(dataDir + "/kribble.log"));
  engine.Provide(std::make_unique<kribble::WebClient>());
  engine.Provide(std::make_unique<kribble::Storage>(dataDir));
  EventProbe* probe = nullptr;
  engine.SetSceneBuilder([&](kribble::Engine& e) {
    auto& m = e.CreateObject("FernHollowSdkManager").AddComponent<FernHollowSdkManager>();
    m.Settings.AndroidGameId = "7";
    m.APIDataSettings.CrossPromoDataURL = "http://127.0.0.1:" + std::to_string(port) + "/catalogue";
    m.isCrossPromoOn = m.isNativeBannerOn = m.isNativeBannerCollectionOn = true;
    probe = &e.CreateObject("Probe").AddComponent<EventProbe>();
  });
  // Runs the builder that sets probe, which the loop below dereferences.
  engine.BuildScene();

  double frameMs = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!probe->arrived && Clock::now() < deadline) {
    auto start = Clock::now();
    engine.RunFrame();
    // Only RunFrame is timed; the sleep that follows stays out of the figure.
    frameMs = std::max(frameMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 10; ++i) engine.RunFrame();
  // Makes listen_after_bind return; without it the join would block forever.
  server.stop();
  serving.join();
  // Comes before the arrival check, so a failed run leaves no directory behind either.
  std::filesystem::remove_all(dataDir);
  if (!probe->arrived) {
    std::printf("the catalogue never arrived\n");
    return 1;
  }

  const double cacheMs = std::chrono::duration<double, std::milli>(probe->at - mark->stored).count();
  std::printf("entries: %d, flags set at the event: %d of %d, media requests: %d\n", kEntries, probe->flagged,
              3 * kEntries, mediaRequests.load());
  std::printf("catalogue stored -> every entry flagged -> event: %8.2f ms (target 50 ms): %s\n", cacheMs,
              cacheMs <= 50 ? "met" : "MISSED");
  std::printf("largest frame up to the event (the read runs on the worker): %8.2f ms\n", frameMs);
  const bool ok = probe->flagged == 3 * kEntries && mediaRequests == 0 && cacheMs <= 50;
  return ok ? 0 : 1;
}
