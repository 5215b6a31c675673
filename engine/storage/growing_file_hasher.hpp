// GrowingFileHasher: the SHA-256 of a file that is being written, computed on a thread of its own a
// little behind the writer (reading back from the page cache), so that hashing does not slow the
// writer down.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/result.hpp"
#include "engine/storage/sha256.hpp"
#include "engine/storage/unique_fd.hpp"

namespace kribble {

class GrowingFileHasher {
 public:
  // Reads through its own descriptor of the same file.
  explicit GrowingFileHasher(int fd);
  ~GrowingFileHasher();
  GrowingFileHasher(const GrowingFileHasher&) = delete;
  GrowingFileHasher& operator=(const GrowingFileHasher&) = delete;

  // The file's first `size` bytes are written and final.
  void Grow(uint64_t size);
  // The file starts again from zero; what was hashed is forgotten.
  void Restart();
  // Waits until every byte grown so far is hashed: the digest as 64 lower-case hex digits, or why
  // the file could not be read back. Ends the hasher.
  Result<std::string> Finish();

 private:
  void Run();
  // With the mutex held: there is enough to read.
  bool Due() const;

  static constexpr uint64_t kStep = uint64_t{1} << 20;

  UniqueFd fd_;
  Sha256 sha_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t available_ = 0;
  uint64_t hashed_ = 0;
  bool restart_ = false;
  bool finishing_ = false;
  bool stopping_ = false;
  std::string readError_;
  std::thread thread_;
};

}  // namespace kribble
