// FileLogSink: the log in a file of bounded size, with one older copy kept beside it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "engine/core/log.hpp"

namespace kribble {

// Appends lines to a file, buffered and written out at the end of every frame: a crash loses at most
// the lines of the frame it happened in, and a frame that logs thousands of lines stays fast.
// An entry that would take the file past maxBytes first moves it to PATH.1 (replacing the older copy)
// and starts a new file, so the two never hold more than twice maxBytes. An entry longer than a whole
// file is kept cut short, with a note of how much was left out; the other sinks get it whole.
class FileLogSink final : public LogSink {
 public:
  static constexpr size_t kDefaultMaxBytes = size_t{8} << 20;

  explicit FileLogSink(std::string path, size_t maxBytes = kDefaultMaxBytes);
  ~FileLogSink() override;
  FileLogSink(const FileLogSink&) = delete;
  FileLogSink& operator=(const FileLogSink&) = delete;
  bool isOpen() const { return file_ != nullptr; }
  // Why the file could not be opened last, when it could not.
  const std::string& openError() const { return openError_; }
  void Write(const LogEntry& entry) override;
  void Flush() override;

 private:
  void Open();
  void Rotate();

  std::string path_;
  size_t maxBytes_;
  size_t size_ = 0;  // bytes in the file, written out or still buffered
  std::FILE* file_ = nullptr;
  std::string openError_;
};

}  // namespace kribble
