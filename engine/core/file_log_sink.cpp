#include "engine/core/file_log_sink.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>

#include <fmt/format.h>

namespace kribble {
namespace {

// The longest start of text that ends on a whole UTF-8 character and is at most size bytes.
size_t CharacterBoundary(const std::string& text, size_t size) {
  if (size >= text.size()) return text.size();
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return size;
}

}  // namespace

FileLogSink::FileLogSink(std::string path, size_t maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {
  Open();
}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

void FileLogSink::Open() {
  file_ = std::fopen(path_.c_str(), "a");
  size_ = 0;
  if (!file_) {
    openError_ = std::strerror(errno);
    return;
  }
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  struct stat info {};
  if (::fstat(::fileno(file_), &info) == 0 && info.st_size > 0) size_ = static_cast<size_t>(info.st_size);
}

void FileLogSink::Rotate() {
  std::fclose(file_);
  file_ = nullptr;
  // Should the rename fail, the file starts again empty rather than grow without end.
  if (std::rename(path_.c_str(), (path_ + ".1").c_str()) != 0) {
    if (std::FILE* emptied = std::fopen(path_.c_str(), "w")) std::fclose(emptied);
  }
  Open();
}

void FileLogSink::Write(const LogEntry& entry) {
  if (!file_) return;
  const std::string head =
      fmt::format("[{:9.3f}] {:<7} ", static_cast<double>(entry.time), LogLevelName(entry.level));
  size_t keep = entry.text.size();
  std::string note;
  if (head.size() + keep + 1 > maxBytes_) {
    constexpr size_t kNoteRoom = 64;  // " [N bytes more not kept in this file]" for any N
    const size_t fixed = head.size() + 1 + kNoteRoom;
    keep = CharacterBoundary(entry.text, maxBytes_ > fixed ? maxBytes_ - fixed : 0);
    note = fmt::format(" [{} bytes more not kept in this file]", entry.text.size() - keep);
  }
  const size_t lineBytes = head.size() + keep + note.size() + 1;
  if (size_ > 0 && size_ + lineBytes > maxBytes_) {
    Rotate();
    if (!file_) return;
  }
  std::fwrite(head.data(), 1, head.size(), file_);
  std::fwrite(entry.text.data(), 1, keep, file_);
  std::fwrite(note.data(), 1, note.size(), file_);
  std::fputc('\n', file_);
  size_ += lineBytes;
}

void FileLogSink::Flush() {
  if (file_) std::fflush(file_);
}

}  // namespace kribble
