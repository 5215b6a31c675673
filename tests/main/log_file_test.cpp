// The log file is bounded while standard output (the driver's JSON lines) still gets every entry whole.
#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/file_log_sink.hpp"
#include "engine/storage/storage.hpp"
#include "main/driver.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  auto bytes = Storage::ReadAll(path.string());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(LogFile, StandardOutputGetsEveryEntryWholeWhileTheFileRotatesAndCuts) {
  testing::TempDir dir;
  const auto path = std::filesystem::path(dir.path()) / "kribble.log";
  testing::TestEngine test;
  test.Build([](Engine&) {});
  test->log().AddSink(std::make_shared<FileLogSink>(path.string(), 400));
  std::ostringstream out;
  const std::string longText = "data " + std::string(1000, 'c');
  {
    Driver driver(test.engine(), out, [&test] { test->RunFrame(); });
    test->log().Info("before");
    test->log().Info(longText);
    test->log().Info("after");
    test->log().Flush();
  }
  std::vector<std::string> texts;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    Json::Value value;
    std::istringstream one(line);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), one, &value, nullptr)) << line;
    texts.push_back(value["text"].asString());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"before", longText, "after"}));

  // The file: each entry that would pass 400 bytes started a new one, and the long entry was cut to fit.
  const std::string older = ReadText(std::filesystem::path(dir.path()) / "kribble.log.1");
  EXPECT_LE(older.size(), 400u);
  EXPECT_TRUE(older.starts_with("[    0.000] info    data cccc")) << older;
  EXPECT_TRUE(older.ends_with("c [" + std::to_string(longText.size() - (400 - 85)) + " bytes more not kept in this file]\n"))
      << older;
  EXPECT_EQ(ReadText(path), "[    0.000] info    after\n");
}

}  // namespace
}  // namespace kribble
