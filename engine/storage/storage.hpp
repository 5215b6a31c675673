// Storage: the app's persistent data directory and whole-file access inside it and elsewhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

class Storage {
 public:
  // The directory is created when missing.
  explicit Storage(std::string dataDirectory);
  // XDG data home (or ~/.local/share) followed by "kribble".
  static std::string DefaultDataDirectory();

  // Without a trailing separator.
  const std::string& dataDirectory() const { return dataDirectory_; }

  static bool Exists(const std::string& path);
  static Result<std::vector<uint8_t>> ReadAll(const std::string& path);
  // Create or replace, atomically: a temporary file in the same directory, flushed, then renamed,
  // so a crash leaves the old file or the new one, never a part.
  static Status WriteAll(const std::string& path, std::span<const uint8_t> bytes);
  static Status WriteAll(const std::string& path, std::string_view text);

 private:
  std::string dataDirectory_;
};

}  // namespace kribble
