// A 200 MB download from a loopback server through WebClient and WebRequest while the engine runs
// 60 frames a second, timed against the curl tool on the same server. Prints the throughput of both
// and their ratio, the longest frame step, and the process's peak resident memory.
//
//   bench_web_download [megabytes] [rounds]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/web/web_client.hpp"
#include "engine/web/web_request.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPatternSize = 1 << 20;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Reads a "VmHWM:   1234 kB" style line from /proc/self/status, in MiB.
double StatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024.0;
  }
  return -1;
}

struct EngineRun {
  double seconds = 0;
  double longestStepMs = 0;
  double peakMiB = 0;
  int frames = 0;
  bool ok = false;
};

EngineRun DownloadThroughEngine(kribble::Engine& engine, const std::string& url, size_t expected) {
  using namespace std::chrono;
  constexpr auto kFrame = duration_cast<Clock::duration>(duration<double>(1.0 / 60.0));
  EngineRun run;
  auto& client = engine.Get<kribble::WebClient>();
  auto request = kribble::WebRequest::Get(client, url);
  const auto start = Clock::now();
  request->Send();
  auto frameStart = start;
  while (!request->isDone()) {
    const auto stepStart = Clock::now();
    engine.RunFrame();
    const auto stepEnd = Clock::now();
    run.longestStepMs = std::max(run.longestStepMs, Seconds(stepEnd - stepStart) * 1000.0);
    ++run.frames;
    if (request->isDone()) {
      run.seconds = Seconds(stepEnd - start);
      break;
    }
    frameStart += kFrame;
    std::this_thread::sleep_until(frameStart);
  }
  run.peakMiB = StatusMiB("VmHWM");
  run.ok = !request->error() && request->body().size() == expected;
  if (request->error()) std::fprintf(stderr, "engine download failed: %s\n", request->error()->c_str());
  return run;
}

// The curl tool's wall time for the same download (process start included, as a user would see it).
double DownloadWithCurlTool(const std::string& url, size_t expected) {
  const std::string command = "curl -s -o /dev/null -w '%{size_download}' '" + url + "'";
  const auto start = Clock::now();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char out[64] = {};
  const size_t n = std::fread(out, 1, sizeof out - 1, pipe);
  const int status = ::pclose(pipe);
  const double seconds = Seconds(Clock::now() - start);
  out[n] = '\0';
  if (status != 0 || std::strtoull(out, nullptr, 10) != expected) {
    std::fprintf(stderr, "curl tool download failed (status %d, %s bytes)\n", status, out);
    return -1;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  const size_t size = megabytes * 1000 * 1000;

  // The body comes from one small pattern, so the server holds it nowhere.
  std::vector<char> pattern(kPatternSize);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('a' + i % 26);
  httplib::Server server;
  server.Get("/blob", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size, "application/octet-stream",
                             [&](size_t offset, size_t length, httplib::DataSink& sink) {
                               const size_t at = offset % kPatternSize;
                               return sink.write(pattern.data() + at, std::min(length, kPatternSize - at));
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/blob";

  kribble::Engine engine;
  engine.Provide(std::make_unique<kribble::WebClient>());
  engine.SetSceneBuilder([](kribble::Engine&) {});
  engine.BuildScene();
  const double baselineMiB = StatusMiB("VmRSS");

  std::vector<double> engineSeconds;
  std::vector<double> curlSeconds;
  double longestStepMs = 0;
  double peakMiB = 0;
  bool ok = true;
  for (int round = 0; round < rounds; ++round) {
    const EngineRun run = DownloadThroughEngine(engine, url, size);
    const double curl = DownloadWithCurlTool(url, size);
    ok = ok && run.ok && curl > 0;
    engineSeconds.push_back(run.seconds);
    curlSeconds.push_back(curl);
    longestStepMs = std::max(longestStepMs, run.longestStepMs);
    peakMiB = std::max(peakMiB, run.peakMiB);
    std::printf("round %d: engine %.3f s in %d frames, curl tool %.3f s\n", round + 1, run.seconds, run.frames, curl);
  }
  server.stop();
  serving.join();
  if (!ok) return 1;

  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double mb = static_cast<double>(size) / 1e6;
  const double engineRate = mb / median(engineSeconds);
  const double curlRate = mb / median(curlSeconds);
  const double bodyMiB = static_cast<double>(size) / (1 << 20);
  const double peakLimitMiB = 1.25 * bodyMiB + 50;
  std::printf("body                 %zu bytes (%.1f MiB), %d rounds, medians\n", size, bodyMiB, rounds);
  std::printf("engine throughput    %.0f MB/s (done as seen by the frame loop at 60 fps)\n", engineRate);
  std::printf("curl tool throughput %.0f MB/s (wall time, process start included)\n", curlRate);
  std::printf("ratio engine/curl    %.2f (target >= 0.90)\n", engineRate / curlRate);
  std::printf("longest frame step   %.3f ms (target < 2 ms)\n", longestStepMs);
  std::printf("peak RSS (VmHWM)     %.1f MiB, baseline %.1f MiB (target <= %.1f MiB)\n", peakMiB, baselineMiB,
              peakLimitMiB);
  return 0;
}
