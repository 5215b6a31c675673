// Storage: the app's persistent data directory and whole-file access inside it and elsewhere.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

class Storage {
 public:
  // The directory is created with its parents when missing; directoryStatus() tells whether that
  // worked.
  explicit Storage(std::string dataDirectory);
  // $XDG_DATA_HOME/kribble when that is an absolute path, else $HOME/.local/share/kribble.
  static std::string DefaultDataDirectory();

  // Without a trailing separator.
  const std::string& dataDirectory() const { return dataDirectory_; }
  const Status& directoryStatus() const { return directoryStatus_; }
  // dataDirectory() + "/" + fileName.
  std::string PathOf(std::string_view fileName) const;

  // True for a regular file (symbolic links followed); directories and devices do not count.
  static bool Exists(const std::string& path);
  static Result<std::vector<uint8_t>> ReadAll(const std::string& path);
  // The same, refused from its size before anything is read when the file holds more than maxBytes
  // ("... is larger than N KiB"); a file that grows past it while read is refused too.
  static Result<std::vector<uint8_t>> ReadAll(const std::string& path, uint64_t maxBytes);
  // Create or replace, atomically: a temporary file in the same directory, written, flushed to
  // disk, renamed over the target, and the directory flushed, so a crash leaves the old file or
  // the new one, never a part. On failure the temporary is removed and the target is untouched.
  static Status WriteAll(const std::string& path, std::span<const uint8_t> bytes);
  static Status WriteAll(const std::string& path, std::string_view text);

  // Makes a finished file the target, durably: the file flushed to disk, renamed over the target,
  // the directory flushed. On failure the target is untouched.
  static Status CommitFile(const std::string& finishedPath, const std::string& target);
  // The same without the flushes: a killed process still leaves the old target or the whole new one,
  // but after a power cut the target may be left empty. For caches, whose broken files are fetched again.
  static Status MoveIntoPlace(const std::string& finishedPath, const std::string& target);

  // Removes what earlier runs left in directory: every temporary of WriteAll, and every partial
  // download whose side file is missing or unreadable or whose target is not in keepTargets (file
  // names). Call it at start, before anything is written there. Other files are never touched.
  static void SweepLeftovers(const std::string& directory, const std::set<std::string>& keepTargets);
  // True for exactly the names WriteAll gives its temporaries.
  static bool IsTemporaryName(std::string_view fileName);

  // A name that stays directly in its folder: not empty, not "." or "..", no '/', '\\' or NUL.
  static bool IsPlainFileName(std::string_view name);
  // mkdir -p: creates the directory and its missing parents (mode 0755).
  static Status CreateDirectories(const std::string& path);

 private:
  std::string dataDirectory_;
  Status directoryStatus_;
};

}  // namespace kribble
