// The frames of the demo scene while a catalogue reply at its limit (32 MiB) arrives, is read and its
// media looked up, not cached and all cached, side by side with a bare jsoncpp parse of the same reply
// (time and memory); and the frames while a cached 16-megapixel banner is decoded, beside the time the
// same decode takes when done on the frame. Rounds interleave the cases; figures are min/median/max.
// Target: no frame over 50 ms, peak memory under 1.5 x the bare parse.
#include <httplib.h>
#include <json/json.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_app.hpp"
#include "bench/promo_catalogue_text.hpp"
#include "engine/core/file_log_sink.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/platform/recording_platform.hpp"
#include "engine/storage/settings_store.hpp"
#include "engine/storage/storage.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/web/web_client.hpp"
#include "main/demo_routes.hpp"
#include "main/demo_server.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "scene/app_scene.hpp"
#include "tests/engine/gfx/picture_writer.hpp"

// operator new below is malloc, so its delete is free; gcc cannot see that through the inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Live heap bytes of the whole process (every thread), and their peak since the last reset.
namespace {
// Counts usable sizes of blocks got through operator new; memory that C code takes straight from
// malloc is missing here but still shows in the resident figures.
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

// The block's usable size is counted, not the size asked for, because Uncount is given no size and
// has to take off exactly what was added here.
void Count(void* p) {
  if (!p) return;
  const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peakBytes.load(std::memory_order_relaxed);
  // A failed exchange reloads peak with the value another thread stored, so the loop ends once
  // this thread's total is stored or a total at least as high is already there.
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
void Uncount(void* p) {
  if (p) liveBytes -= static_cast<long long>(malloc_usable_size(p));
}
}  // namespace

void* operator new(size_t size) {
  // malloc(0) may return null, which would look like a failed allocation, so a request for nothing
  // becomes one byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  Count(p);
  return p;
}
// The array and sized forms below all pass through the plain pair, so a block is counted once on
// the way in and once on the way out.
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  Uncount(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace kribble {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Peak resident memory and peak live heap from now on, as growth over what is there now.
class MemoryWatch {
 public:
  MemoryWatch() {
    // Hands free heap pages back to the system first; pages left over from the previous case would
    // otherwise raise the resident baseline and hide growth that reuses them.
    malloc_trim(0);
    bench::ResetPeakRss();
    rssStart_ = bench::StatusMiB("VmRSS");
    heapStart_ = liveBytes.load();
    // Restarts the peak from the present total. It is one process-wide figure, so a second
    // MemoryWatch made while this one is in use would reset its heap peak.
    peakBytes = heapStart_;
  }
  double peakRssMib() const { return bench::StatusMiB("VmHWM") - rssStart_; }
  double peakHeapMib() const { return static_cast<double>(peakBytes.load() - heapStart_) / (1024.0 * 1024.0); }

 private:
  double rssStart_ = 0;
  long long heapStart_ = 0;
};

struct Figures {
  // BareParse stores the time of its whole parse here, so that both kinds of run can share Print
  // and the column lookup.
  double largestFrameMs = 0;
  // Zero means the event has not been seen yet; Launch fills it once, on the first frame that
  // finds the data arrived.
  double secondsToEvent = 0;
  double cpuSeconds = 0;
  double peakRssMib = 0;
  double peakHeapMib = 0;
  // A count, kept as a double so that the same pointer-to-member type reaches it as the other
  // figures.
  double frames = 0;
};

// A picture with enough detail that decoding it takes as long as a real banner's.
std::vector<uint8_t> Jpeg(int width, int height) {
  std::vector<uint8_t> samples(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // The fixed seed gives the same samples on each call, so rounds and separate runs decode the
  // same picture.
  uint32_t state = 7;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      uint8_t* rgb = &samples[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
      // The top four bits of the state add noise from 0 to 15 to the pattern, and the cast wraps
      // the sum at 256.
      rgb[0] = static_cast<uint8_t>((x ^ y) + (state >> 28));
      // For a 4096-pixel side this ramp goes from 0 to 4095 / 16 = 255, the full range of a byte.
      rgb[1] = static_cast<uint8_t>(y / 16);
      rgb[2] = static_cast<uint8_t>(x / 16);
    }
  }
  return testing::MakeJpeg(width, height, JCS_RGB, samples, 90);
}

class Bench {
 public:
  Bench() : demo_(DemoServer::DefaultDemoDir()) {
    DemoServer* s = &demo_;
    // The routes keep the pointer s and ask for baseUrl() when called, since the server is started
    // later, from the callback given to LoadContent.
    demo_.AddRoutes([s](httplib::Server& http) { AddPromoDemoRoutes(http, s->demoDir(), [s] { return s->baseUrl(); }); });
    demo_.AddRoutes([s](httplib::Server& http) { AddPushDemoRoutes(http, s->demoDir(), [s] { return s->baseUrl(); }); });
    auto content = LoadContent(KRIBBLE_SOURCE_DIR "/assets/demo.toml",
                               [s] { return s->Start().ok() ? s->baseUrl() : std::string(); });
    if (!content.ok()) {
      std::fprintf(stderr, "%s\n", content.error().c_str());
      std::exit(1);
    }
    content_ = std::move(*content);

    // Entries of about 560 bytes, as many as stay under 32 MiB.
    const size_t perEntry = bench::LargeCatalogue(1000).size() / 1000 + 1;
    // A first estimate: with perEntry at 560 this is 33554432 / 560 = 59918 entries. The loop
    // below then drops one entry at a time while the real text is over the limit.
    int entries = static_cast<int>((size_t{32} << 20) / perEntry);
    body_ = bench::LargeCatalogue(entries);
    while (body_.size() > (size_t{32} << 20)) body_ = bench::LargeCatalogue(--entries);
    // BareParse checks its entry count against this, and the cached directory gets media for the
    // same number of apps.
    entries_ = entries;
    smallBody_ = bench::LargeCatalogue(1);
    // Runs on the server's threads, in this same process, so the memory and CPU it uses to send
    // the reply are part of the figures Launch reports.
    server_.Post("/catalogue", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(serveSmall_ ? smallBody_ : body_, "application/json");
    });
    // Binding before the thread starts means port_ is already known when Launch writes the
    // catalogue's address.
    port_ = server_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { server_.listen_after_bind(); });

    // The process id keeps two benches running at once out of each other's directories.
    root_ = fs::temp_directory_path() / ("kribble-bench-arrival-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "cached");
    fs::create_directories(root_ / "banner");
    // Sound media, as a healthy cache holds: a broken one that a view reads is fetched again.
    const std::vector<uint8_t> picture = Jpeg(2, 2);
    // The explicit length keeps the leading zero bytes, at which a plain C string would end. The
    // literal is split because the hex escape would otherwise take the f of ftyp as another digit.
    const std::string video("\0\0\0\x10" "ftypisom", 12);
    // The suffix is joined to the name with no separator, so "App 0" and "wide.jpg" give the file
    // "App 0wide.jpg".
    auto write = [&](const fs::path& path, const char* suffix) {
      std::ofstream out(path.string() + suffix, std::ios::binary);
      if (std::string_view(suffix).ends_with(".mp4")) out << video;
      else out.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    };
    for (int i = 0; i < entries_; ++i) {
      for (const char* suffix : {"promo.mp4", "wide.jpg", "icon.jpg"}) {
        write(root_ / "cached" / ("App " + std::to_string(i)), suffix);
      }
    }
    banner_ = Jpeg(4096, 4096);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any launch reads it.
    std::ofstream(root_ / "banner" / "App 0wide.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(banner_.data()), static_cast<std::streamsize>(banner_.size()));
    for (const char* suffix : {"promo.mp4", "icon.jpg"}) write(root_ / "banner" / "App 0", suffix);
  }

  ~Bench() {
    // stop() makes listen_after_bind return so that the join can finish; destroying a thread that
    // is still joinable would end the process.
    server_.stop();
    serving_.join();
    fs::remove_all(root_);
  }

  int entries() const { return entries_; }
  size_t bodyBytes() const { return body_.size(); }
  size_t bannerBytes() const { return banner_.size(); }

  // The demo scene over a data directory (a fresh one, or the given one) until the catalogue's event
  // and 30 frames more; with a banner directory, until the banner's picture has come as well.
  Figures Launch(const fs::path& dataDir, bool fresh, bool waitForBanner) {
    if (fresh) {
      fs::remove_all(dataDir);
      fs::create_directories(dataDir);
    }
    // Starts each launch without the log of the round before, also in the directories that are
    // kept between rounds.
    fs::remove(dataDir / "kribble.log");
    fs::remove(dataDir / "kribble.log.1");
    // Set before the engine exists, so the request of this launch gets the right body: one entry
    // for the banner case, the full catalogue otherwise.
    serveSmall_ = waitForBanner;
    Figures f;
    {
      content_.CrossPromoDataURL = "http://127.0.0.1:" + std::to_string(port_) + "/catalogue";
      Engine engine(std::make_unique<ManualTimeSource>(1.0 / 60.0));
      engine.log().AddSink(std::make_shared<FileLogSink>((dataDir / "kribble.log").string()));
      bench::ProvideAppServices(engine, dataDir, content_);
      engine.SetSceneBuilder([this](Engine& e) { BuildAppScene(e, content_); });
      engine.BuildScene();
      // Stays null when the scene has no such object; a launch that waits for the banner then runs
      // to its deadline and ends the bench.
      RawImage* banner = nullptr;
      if (auto found = engine.FindObject("NativeBannerPicture"); found.ok()) banner = (*found)->GetComponent<RawImage>();

      // Taken after the scene is built, so the scene's own memory belongs to the baseline and the
      // growth comes from the frames that follow.
      MemoryWatch memory;
      const double cpu = bench::CpuSeconds();
      const auto start = Clock::now();
      // Negative until all that is awaited has come, then a count of frames.
      int after = -1;
      const auto deadline = start + std::chrono::seconds(120);
      while (Clock::now() < deadline) {
        const auto frameStart = Clock::now();
        engine.RunFrame();
        // Times RunFrame alone; the sleep at the end of the loop is left out.
        f.largestFrameMs = std::max(f.largestFrameMs, Ms(Clock::now() - frameStart));
        ++f.frames;
        auto* manager = FernHollowSdk::FernHollowSdkManager::Instance(engine).get();
        const bool arrived = manager && manager->isCrossPromoDataArrived;
        // The width tells the decoded 4096-pixel banner from whatever texture the image held
        // before.
        const bool pictured = !waitForBanner || (banner && banner->texture() && banner->texture()->width() == 4096);
        if (arrived && f.secondsToEvent == 0) f.secondsToEvent = std::chrono::duration<double>(Clock::now() - start).count();
        if (arrived && pictured && after < 0) after = 0;
        // The frame that sees the arrival already raises the count from 0 to 1, and the loop
        // breaks at 31, so exactly 30 more frames run.
        if (after >= 0 && ++after > 30) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // Read while the engine is still alive, so tearing it down at the end of this block is not
      // in the figures.
      f.cpuSeconds = bench::CpuSeconds() - cpu;
      f.peakRssMib = memory.peakRssMib();
      f.peakHeapMib = memory.peakHeapMib();
      // Still negative means the 120 seconds ran out; a partial run would spoil the comparison, so
      // the whole bench stops.
      if (after < 0) {
        std::fprintf(stderr, "the launch did not come to its end in time\n");
        std::exit(1);
      }
    }
    return f;
  }

  // Gives the base for the memory ratios in main: one copy of the reply and its tree, with no
  // engine running.
  Figures BareParse() {
    Figures f;
    MemoryWatch memory;
    const double cpu = bench::CpuSeconds();
    const auto start = Clock::now();
    {
      std::string received(body_);  // the reply as it comes off the network
      Json::CharReaderBuilder builder;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      Json::Value root;
      std::string errors;
      // The entry count is checked as well, so a parse that succeeds with a different number of
      // entries is not taken as the base.
      if (!reader->parse(received.data(), received.data() + received.size(), &root, &errors) ||
          static_cast<int>(root["data"].size()) != entries_) {
        std::fprintf(stderr, "the bare parse failed\n");
        std::exit(1);
      }
      // Time and peaks are taken while the text and the tree are both alive; the CPU figure below
      // is read after the block and so also covers freeing them.
      f.largestFrameMs = Ms(Clock::now() - start);
      f.peakRssMib = memory.peakRssMib();
      f.peakHeapMib = memory.peakHeapMib();
    }
    f.cpuSeconds = bench::CpuSeconds() - cpu;
    return f;
  }

  double DecodeOnTheFrameMs() {
    // Starts at 2 x 2, so a width of 4096 afterwards can come only from the decode.
    Texture texture(2, 2);
    const auto start = Clock::now();
    if (!texture.Decode(banner_).ok() || texture.width() != 4096) std::exit(1);
    return Ms(Clock::now() - start);
  }

  const fs::path& root() const { return root_; }

 private:
  DemoServer demo_;
  Content content_;
  std::string body_, smallBody_;
  int entries_ = 0;
  // Written by Launch on the main thread and read by the request handler on a server thread, hence
  // atomic.
  std::atomic<bool> serveSmall_{false};
  httplib::Server server_;
  int port_ = 0;
  std::thread serving_;
  fs::path root_;
  std::vector<uint8_t> banner_;
};

// Takes its own copy to sort, leaving the caller's order alone. The list must not be empty; with
// an even count the median is the upper of the middle two, for example the third of four.
void Print(const char* name, const char* unit, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("  %-44s min %9.2f  median %9.2f  max %9.2f %s\n", name, values.front(), values[values.size() / 2],
              values.back(), unit);
}

}  // namespace
}  // namespace kribble

int main(int argc, char** argv) {
  using namespace kribble;
  // Text that is not a number reads as 0 and is raised to one round, so the lists given to Print
  // are never empty.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  Bench bench;
  std::printf("catalogue: %.2f MiB, %d entries; banner: 4096 x 4096 JPEG of %.2f MiB; %d rounds\n",
              static_cast<double>(bench.bodyBytes()) / (1 << 20), bench.entries(),
              static_cast<double>(bench.bannerBytes()) / (1 << 20), rounds);
  std::map<std::string, std::vector<Figures>> runs;
  std::vector<double> decodeOnFrame;
  for (int r = 0; r < rounds; ++r) {
    // The fresh directory is emptied on each launch, so media saved in an earlier round cannot
    // turn this into a cached run.
    runs["not cached"].push_back(bench.Launch(bench.root() / "fresh", true, false));
    runs["bare parse"].push_back(bench.BareParse());
    runs["cached"].push_back(bench.Launch(bench.root() / "cached", false, false));
    runs["banner"].push_back(bench.Launch(bench.root() / "banner", false, true));
    decodeOnFrame.push_back(bench.DecodeOnTheFrameMs());
  }
  // Picks one figure out of all rounds of a case, in the order they ran.
  auto column = [&](const std::string& name, double Figures::*field) {
    std::vector<double> values;
    for (const Figures& f : runs[name]) values.push_back(f.*field);
    return values;
  };
  bool met = true;
  for (const char* name : {"not cached", "cached"}) {
    std::printf("catalogue at the limit, %s:\n", name);
    Print("largest frame", "ms", column(name, &Figures::largestFrameMs));
    Print("reply sent -> data-arrived event", "s", column(name, &Figures::secondsToEvent));
    Print("frames run", "", column(name, &Figures::frames));
    Print("CPU, whole process", "s", column(name, &Figures::cpuSeconds));
    Print("peak resident growth", "MiB", column(name, &Figures::peakRssMib));
    Print("peak heap growth", "MiB", column(name, &Figures::peakHeapMib));
    // Each round has to keep the limit, not just the median: a single frame of 51 ms in one round
    // makes the result a miss.
    for (const Figures& f : runs[name]) met = met && f.largestFrameMs <= 50;
  }
  std::printf("bare jsoncpp parse of the same reply (one copy of it, as received, and its tree):\n");
  Print("parse", "ms", column("bare parse", &Figures::largestFrameMs));
  Print("CPU", "s", column("bare parse", &Figures::cpuSeconds));
  Print("peak resident growth", "MiB", column("bare parse", &Figures::peakRssMib));
  Print("peak heap growth", "MiB", column("bare parse", &Figures::peakHeapMib));
  std::printf("cached launch with a 16-megapixel banner:\n");
  Print("largest frame (decode on the worker)", "ms", column("banner", &Figures::largestFrameMs));
  Print("the same decode on the frame, for comparison", "ms", decodeOnFrame);
  for (const Figures& f : runs["banner"]) met = met && f.largestFrameMs <= 50;

  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // The ratios compare medians over the rounds, so one odd round weighs less here than in the
  // frame target. With a bare parse of 100 MiB, a launch has to stay below 150 MiB.
  const double bareHeap = median(column("bare parse", &Figures::peakHeapMib));
  const double bareRss = median(column("bare parse", &Figures::peakRssMib));
  for (const char* name : {"not cached", "cached"}) {
    const double heap = median(column(name, &Figures::peakHeapMib)) / bareHeap;
    const double rss = median(column(name, &Figures::peakRssMib)) / bareRss;
    std::printf("peak memory, %s / bare parse: heap %.2fx, resident %.2fx (target under 1.5x)\n", name, heap, rss);
    met = met && heap < 1.5 && rss < 1.5;
  }
  std::printf("targets (every frame <= 50 ms, memory < 1.5x): %s\n", met ? "met" : "MISSED");
  // The exit status carries the verdict, so a script can act on it without reading the text.
  return met ? 0 : 1;
}
