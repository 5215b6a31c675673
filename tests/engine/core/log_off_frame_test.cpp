// Sinks off the frame: every entry reaches them whole and in order, a huge one is moved to them and
// not copied, a full queue makes the writer wait instead of losing entries, and Drain, removal and
// the log's end leave nothing unwritten.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.hpp"
#include "tests/support/gate.hpp"

namespace kribble::testing {
namespace {

// Records what reaches it on the log's thread; the first write may be held at a gate.
class RecordingSink final : public LogSink {
 public:
  void Write(const LogEntry& entry) override {
    if (hold && !held.exchange(true)) gate.Wait();
    std::lock_guard lock(mutex);
    texts.push_back(entry.text);
    buffers.push_back(entry.text.data());
    flushedAfter.push_back(false);
  }
  void Flush() override {
    std::lock_guard lock(mutex);
    if (!flushedAfter.empty()) flushedAfter.back() = true;
  }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex);
    return texts;
  }

  bool hold = false;
  std::atomic<bool> held{false};
  Gate gate;
  std::mutex mutex;
  std::vector<std::string> texts;
  std::vector<const char*> buffers;
  std::vector<bool> flushedAfter;
};

TEST(LogOffFrame, EntriesReachEverySinkWholeInOrderAndAHugeOneIsMovedNotCopied) {
  Log log;
  auto onFrame = std::make_shared<CaptureLogSink>();
  auto first = std::make_shared<RecordingSink>();
  auto second = std::make_shared<RecordingSink>();
  log.AddSink(onFrame);
  log.AddSinkOffFrame(first);
  log.AddSinkOffFrame(second);
  std::string huge(30u << 20, 'x');
  huge.back() = 'y';
  const char* buffer = huge.data();
  log.Info("before");
  log.Info(std::move(huge));
  log.Warning("after");
  log.Drain();
  const std::vector<std::string> expected{"before", std::string(30u << 20, 'x').replace((30u << 20) - 1, 1, "y"),
                                          "after"};
  EXPECT_EQ(first->Texts(), expected);
  EXPECT_EQ(second->Texts(), expected);
  EXPECT_EQ(onFrame->Texts(), expected);
  // The first sink off the frame reads the very bytes the writer handed over.
  EXPECT_EQ(first->buffers[1], buffer);
  // Drained: what was written is flushed too.
  EXPECT_TRUE(first->flushedAfter.back());
}

TEST(LogOffFrame, AFullQueueMakesTheWriterWaitAndLosesNothing) {
  Log log;
  auto sink = std::make_shared<RecordingSink>();
  sink->hold = true;
  log.AddSinkOffFrame(sink);
  // One entry held by the sink, a full queue behind it, and one more that has to wait.
  const size_t total = Log::kMaxQueuedEntries + 2;
  std::atomic<size_t> written{0};
  std::thread writer([&] {
    for (size_t i = 0; i < total; ++i) {
      log.Info(std::to_string(i));
      ++written;
    }
  });
  while (!sink->held) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(written.load(), total) << "the writer went on past a full queue";
  sink->gate.Open();
  writer.join();
  log.Drain();
  std::vector<std::string> texts = sink->Texts();
  ASSERT_EQ(texts.size(), total);
  for (size_t i = 0; i < total; ++i) ASSERT_EQ(texts[i], std::to_string(i));
}

TEST(LogOffFrame, ABigBurstWaitsForRoomByBytesAndAnEntryLargerThanTheQueueStillGoes) {
  Log log;
  auto sink = std::make_shared<RecordingSink>();
  log.AddSinkOffFrame(sink);
  const std::string larger(Log::kMaxQueuedBytes + 1, 'a');
  for (int i = 0; i < 2; ++i) log.Info(larger);
  log.Drain();
  EXPECT_EQ(sink->Texts(), std::vector<std::string>(2, larger));
}

TEST(LogOffFrame, ARemovedSinkHasEverythingBeforeAndNothingAfterAndTheEndWritesTheRest) {
  auto removed = std::make_shared<RecordingSink>();
  auto kept = std::make_shared<RecordingSink>();
  {
    Log log;
    log.AddSinkOffFrame(removed);
    log.AddSinkOffFrame(kept);
    for (int i = 0; i < 100; ++i) log.Info("entry " + std::to_string(i));
    log.RemoveSink(removed.get());
    log.Info("later");
  }
  EXPECT_EQ(removed->Texts().size(), 100u);
  EXPECT_EQ(removed->Texts().back(), "entry 99");
  ASSERT_EQ(kept->Texts().size(), 101u);
  EXPECT_EQ(kept->Texts().back(), "later");
  EXPECT_TRUE(kept->flushedAfter.back());
}

TEST(LogOffFrame, HeldEntriesReachSinksOffTheFrameInOrderWhenReleased) {
  Log log;
  log.Hold();
  log.Info("early");
  auto sink = std::make_shared<RecordingSink>();
  log.AddSinkOffFrame(sink);
  log.Info("also early");
  log.ReleaseHeld();
  log.Info("late");
  log.Drain();
  EXPECT_EQ(sink->Texts(), (std::vector<std::string>{"early", "also early", "late"}));
}

}  // namespace
}  // namespace kribble::testing
