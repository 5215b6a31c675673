// A writer process killed at random moments must leave every file whole: old or new, never a part.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <random>

#include "engine/core/log.hpp"
#include "engine/storage/settings_store.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

using testing::TempDir;

// About 6 KB that say the counter in every line, so any torn or mixed write is visible.
std::string BlobFor(long counter) {
  std::string line = "counter " + std::to_string(counter) + " ........................................\n";
  std::string blob = "begin " + std::to_string(counter) + "\n";
  while (blob.size() < 6000) blob += line;
  return blob + "end " + std::to_string(counter) + "\n";
}

std::optional<long> CounterOfBlob(const std::string& text) {
  long counter = -1;
  if (text.rfind("begin ", 0) != 0) return std::nullopt;
  auto [end, error] = std::from_chars(text.data() + 6, text.data() + text.size(), counter);
  if (error != std::errc() || text != BlobFor(counter)) return std::nullopt;
  return counter;
}

// A cache's way: the file written in full under a name of its own, then moved into place unflushed.
bool WriteAndMove(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written && Storage::MoveIntoPlace(part, path).ok();
}

// The child: rewrites the files forever; reports on the pipe once the first round is on disk.
[[noreturn]] void RunWriter(const std::string& blobPath, const std::string& settingsPath,
                            const std::string& cachePath, int readyFd) {
  Log quiet;
  SettingsStore store(settingsPath, quiet);
  long counter = store.GetInt("a", 0);
  bool told = false;
  for (;;) {
    ++counter;
    // "a" leads "b" by at most one at every moment the file can be seen.
    if (!store.SetInt("a", int(counter)).ok() || !store.SetInt("b", int(counter)).ok()) ::_exit(2);
    if (!Storage::WriteAll(blobPath, BlobFor(counter)).ok()) ::_exit(3);
    if (!WriteAndMove(cachePath, BlobFor(counter))) ::_exit(5);
    if (!told) {
      char byte = 1;
      if (::write(readyFd, &byte, 1) != 1) ::_exit(4);
      told = true;
    }
  }
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) == 1;
}

TEST(StorageCrashSafety, KilledWriterLeavesWholeFiles) {
  TempDir dir;
  const std::string blobPath = dir / "blob.txt";
  const std::string settingsPath = dir / "settings.ini";
  const std::string cachePath = dir / "cache.bin";
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayMicros(0, 4000);
  long lastCounter = 0;
  int rounds = 150;

  for (int round = 0; round < rounds; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      RunWriter(blobPath, settingsPath, cachePath, ready[1]);
    }
    ::close(ready[1]);
    bool started = WaitReadable(ready[0], 10000);
    ::close(ready[0]);
    if (started) ::usleep(useconds_t(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the writer did not finish its first round within 10 s (round " << round << ")";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer failed on its own with status " << status << " in round " << round;

    auto blob = Storage::ReadAll(blobPath);
    ASSERT_TRUE(blob.ok()) << blob.error();
    auto counter = CounterOfBlob(std::string(blob->begin(), blob->end()));
    ASSERT_TRUE(counter.has_value()) << "torn blob after round " << round;
    EXPECT_GT(*counter, lastCounter) << "every round writes at least once";
    lastCounter = *counter;
    auto cache = Storage::ReadAll(cachePath);
    ASSERT_TRUE(cache.ok()) << cache.error();
    auto cached = CounterOfBlob(std::string(cache->begin(), cache->end()));
    ASSERT_TRUE(cached.has_value()) << "torn cache file after round " << round;
    // It is written after the blob.
    EXPECT_TRUE(*cached == *counter || *cached == *counter - 1) << *cached << " beside " << *counter;

    Log log;
    auto capture = std::make_shared<CaptureLogSink>();
    log.AddSink(capture);
    SettingsStore store(settingsPath, log);
    ASSERT_TRUE(capture->entries.empty()) << "settings file unreadable after round " << round << ": "
                                          << capture->entries[0].text;
    int a = store.GetInt("a", -1), b = store.GetInt("b", -1);
    ASSERT_TRUE(a == b || a == b + 1) << "a=" << a << " b=" << b << " after round " << round;
    // The blob is written after both keys, so the settings are never behind it.
    EXPECT_GE(b, *counter);
  }
}

}  // namespace
}  // namespace kribble
