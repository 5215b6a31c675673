// The hash of a file as it grows equals the hash of the whole file, also across a restart.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "engine/storage/growing_file_hasher.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble::testing {
namespace {

std::string Digest(const std::string& text) {
  return Sha256Hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(GrowingFileHasher, HashesWhatWasWrittenPieceByPieceAndForgetsItOnRestart) {
  TempDir dir;
  const int fd = ::open((dir / "f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "piece " + std::to_string(i) + " of the growing file; ";
  {
    GrowingFileHasher hasher(fd);
    // Garbage first, then a restart from zero, as a reply that starts over does.
    ASSERT_EQ(::pwrite(fd, "garbage", 7, 0), 7);
    hasher.Grow(7);
    hasher.Restart();
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    for (size_t at = 0; at < text.size(); at += 4099) {
      const size_t n = std::min<size_t>(4099, text.size() - at);
      ASSERT_EQ(::pwrite(fd, text.data() + at, n, off_t(at)), ssize_t(n));
      hasher.Grow(at + n);
    }
    auto digest = hasher.Finish();
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest, Digest(text));
  }
  {
    // Told of more than the file holds, it says so instead of waiting for ever.
    GrowingFileHasher hasher(fd);
    hasher.Grow(text.size() + 10);
    auto digest = hasher.Finish();
    ASSERT_FALSE(digest);
    EXPECT_EQ(digest.error(), "the file is shorter than what was written");
  }
  ::close(fd);
}

}  // namespace
}  // namespace kribble::testing
