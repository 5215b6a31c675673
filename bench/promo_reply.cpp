// Handling a 5 MB catalogue reply of 10,000 entries (log, unescape, log, read, with a file log sink)
// against a bare jsoncpp parse of the same text. Target: at most 3x the bare parse.
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/promo_catalogue_text.hpp"
#include "engine/core/file_log_sink.hpp"
#include "engine/core/log.hpp"
#include "promo/catalogue_reply.hpp"

namespace {

template <class F>
double MedianMs(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const std::string body = kribble::bench::LargeCatalogue(10000);
  const auto logPath = std::filesystem::temp_directory_path() / "kribble-bench-promo-reply.log";

  size_t parsedEntries = 0;
  const double bare = MedianMs(9, [&] {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    reader->parse(body.data(), body.data() + body.size(), &root, &errors);
    parsedEntries = root["data"].size();
  });

  size_t readEntries = 0;
  const double handled = MedianMs(9, [&] {
    std::filesystem::remove(logPath);
    kribble::Log log;
    log.SetTimeSource([] { return 0.0f; });
    log.AddSink(std::make_shared<kribble::FileLogSink>(logPath.string()));
    auto reply = FernHollowSdk::ReadCatalogueReply(body);
    for (auto& [level, text] : reply.lines) log.Write(level, std::move(text));
    readEntries = reply.catalogue.data.size();
  });
  const auto logged = std::filesystem::file_size(logPath);
  std::filesystem::remove(logPath);

  std::printf("reply: %.2f MB, %zu entries (bare parse saw %zu)\n", static_cast<double>(body.size()) / 1e6,
              readEntries, parsedEntries);
  std::printf("bare jsoncpp parse:                 %8.2f ms\n", bare);
  std::printf("unescape + read + file log (%.0f MB): %8.2f ms\n", static_cast<double>(logged) / 1e6, handled);
  std::printf("ratio: %.2fx (target at most 3x): %s\n", handled / bare, handled <= 3 * bare ? "met" : "MISSED");
  return handled <= 3 * bare && readEntries == 10000 ? 0 : 1;
}
