// A 5 MB catalogue reply of 10,000 entries handled as the app handles one that has arrived: its body
// decoded by the reply's charset and unescaped (UnescapeArrivedCatalogue), the lines written to a log
// with a file sink, the text read with the data directory listed (ReadArrivedCatalogue), its lines
// written. Interleaved round by round with a bare jsoncpp parse of the same text; wall and process CPU
// time (every thread), min/median/max. Target: at most 3x the bare parse.
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/bench_app.hpp"
#include "bench/promo_catalogue_text.hpp"
#include "engine/core/file_log_sink.hpp"
#include "engine/core/log.hpp"
#include "promo/catalogue_arrival.hpp"

namespace {

struct Figures {
  std::vector<double> wallMs, cpuMs;
};

template <class F>
void Measure(Figures& figures, F&& f) {
  const double cpuStart = kribble::bench::CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  f();
  figures.wallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  figures.cpuMs.push_back((kribble::bench::CpuSeconds() - cpuStart) * 1000.0);
}

struct Spread {
  double min, median, max;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2], values.back()};
}

void Print(const char* name, const Figures& figures) {
  const Spread wall = SpreadOf(figures.wallMs);
  const Spread cpu = SpreadOf(figures.cpuMs);
  std::printf("%-38s wall %8.2f / %8.2f / %8.2f ms   cpu %8.2f / %8.2f / %8.2f ms\n", name, wall.min, wall.median,
              wall.max, cpu.min, cpu.median, cpu.max);
}

}  // namespace

int main() {
  constexpr int kRounds = 9;
  const std::string body = kribble::bench::LargeCatalogue(10000);
  const std::vector<uint8_t> bytes(body.begin(), body.end());
  // What the demo server and the service send with a catalogue.
  const std::string contentType = "application/json; charset=utf-8";
  const auto scratch = std::filesystem::temp_directory_path() / "kribble-bench-promo-reply";
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch / "data");
  const auto logPath = scratch / "kribble.log";

  Figures bare, app;
  size_t parsedEntries = 0, readEntries = 0;
  uintmax_t logged = 0;
  const auto runBare = [&] {
    Measure(bare, [&] {
      Json::CharReaderBuilder builder;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      Json::Value root;
      std::string errors;
      reader->parse(body.data(), body.data() + body.size(), &root, &errors);
      parsedEntries = root["data"].size();
    });
  };
  const auto runApp = [&] {
    std::filesystem::remove(logPath);
    std::vector<uint8_t> arrived = bytes;  // the request's body, handed over as the manager does
    Measure(app, [&] {
      kribble::Log log;
      log.SetTimeSource([] { return 0.0f; });
      log.AddSink(std::make_shared<kribble::FileLogSink>(logPath.string()));
      auto unescaped = FernHollowSdk::UnescapeArrivedCatalogue(std::move(arrived), contentType);
      for (auto& [level, text] : unescaped.lines) log.Write(level, std::move(text));
      if (!unescaped.text) return;
      auto arrival = FernHollowSdk::ReadArrivedCatalogue(std::move(*unescaped.text), (scratch / "data").string());
      for (auto& [level, text] : arrival.reply.lines) log.Write(level, std::move(text));
      readEntries = arrival.reply.catalogue.data.size();
    });
    logged = std::filesystem::file_size(logPath);
  };
  for (int round = 0; round < kRounds; ++round) {
    // Each goes first in every other round, so neither always meets a warm or a cold cache.
    if (round % 2 == 0) {
      runBare();
      runApp();
    } else {
      runApp();
      runBare();
    }
  }
  std::filesystem::remove_all(scratch);

  std::printf("reply: %.2f MB, %zu entries read (bare parse saw %zu), %.0f MB logged; %d rounds, min / median / max\n",
              static_cast<double>(body.size()) / 1e6, readEntries, parsedEntries, static_cast<double>(logged) / 1e6,
              kRounds);
  Print("bare jsoncpp parse", bare);
  Print("the app's path (unescape, read, log)", app);
  const double ratio = SpreadOf(app.wallMs).median / SpreadOf(bare.wallMs).median;
  std::printf("ratio of medians: %.2fx (target at most 3x): %s\n", ratio, ratio <= 3 ? "met" : "MISSED");
  return ratio <= 3 && readEntries == 10000 ? 0 : 1;
}
