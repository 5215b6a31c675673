// The log's hold: entries written before the last sink is attached still reach it, in order.
#include "engine/core/log.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kribble {
namespace {

// Writes two entries while the log is held, with one sink attached before the hold and one during
// it. Neither may be lost, reordered or given a new time on release; afterwards entries go
// straight through, and a second release adds nothing.
TEST(Log, HeldEntriesReachEverySinkAttachedBeforeTheRelease) {
  Log log;
  float now = 1.5f;
  log.SetTimeSource([&now] { return now; });
  auto early = std::make_shared<CaptureLogSink>();
  log.AddSink(early);
  log.Hold();
  log.Warning("settings moved aside");
  // The clock moves on before the release, so an entry stamped at delivery would read 2.0 instead
  // of 1.5.
  now = 2.0f;
  log.Info("second");
  EXPECT_TRUE(early->entries.empty()) << "a held entry was written before the release";

  auto late = std::make_shared<CaptureLogSink>();
  log.AddSink(late);
  log.ReleaseHeld();
  for (const auto& sink : {early, late}) {
    EXPECT_EQ(sink->Texts(), (std::vector<std::string>{"settings moved aside", "second"}));
    ASSERT_EQ(sink->entries.size(), 2u);
    EXPECT_EQ(sink->entries[0].level, LogLevel::Warning);
    EXPECT_EQ(sink->entries[0].time, 1.5f) << "an entry keeps the time it was written at";
  }

  log.Info("after");
  EXPECT_EQ(late->Texts().back(), "after");
  EXPECT_EQ(late->entries.size(), 3u);
  log.ReleaseHeld();
  EXPECT_EQ(late->entries.size(), 3u) << "a second release wrote entries again";
}

}  // namespace
}  // namespace kribble
