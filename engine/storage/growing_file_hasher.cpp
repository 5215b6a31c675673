#include "engine/storage/growing_file_hasher.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kribble {

GrowingFileHasher::GrowingFileHasher(int fd) : fd_(::dup(fd)) {
  thread_ = std::thread([this] { Run(); });
}

GrowingFileHasher::~GrowingFileHasher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void GrowingFileHasher::Grow(uint64_t size) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    available_ = size;
    wake = Due();
  }
  if (wake) changed_.notify_all();
}

bool GrowingFileHasher::Due() const {
  // A body arrives in pieces of a few KiB: woken for each, the hasher would cost more in wake-ups
  // than in hashing. It reads once a step has gathered, and everything once the end is known.
  return readError_.empty() && hashed_ < available_ && (finishing_ || available_ - hashed_ >= kStep);
}

void GrowingFileHasher::Restart() {
  std::unique_lock lock(mutex_);
  restart_ = true;
  available_ = 0;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !restart_; });
}

Result<std::string> GrowingFileHasher::Finish() {
  {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return (hashed_ == available_ && !restart_) || !readError_.empty(); });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (!readError_.empty()) return Error{readError_};
  return sha_.FinishHex();
}

void GrowingFileHasher::Run() {
  std::vector<uint8_t> buffer(1 << 20);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || restart_ || Due(); });
    if (restart_) {
      sha_.Reset();
      hashed_ = 0;
      readError_.clear();
      restart_ = false;
      changed_.notify_all();
      continue;
    }
    if (stopping_) return;
    const uint64_t from = hashed_;
    const uint64_t to = std::min<uint64_t>(available_, from + buffer.size());
    lock.unlock();
    const ssize_t n = ::pread(fd_.get(), buffer.data(), size_t(to - from), off_t(from));
    const int error = errno;
    if (n > 0) sha_.Update(std::span(buffer.data(), size_t(n)));
    lock.lock();
    if (restart_) continue;  // what was read belongs to the file before its restart
    if (n > 0) {
      hashed_ += uint64_t(n);
    } else if (!(n < 0 && error == EINTR)) {
      readError_ = n == 0 ? std::string("the file is shorter than what was written") : std::strerror(error);
    }
    changed_.notify_all();
  }
}

}  // namespace kribble
