// SettingsStore: small integers by key, kept in a file of the data directory and replaced atomically.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace kribble {

class Log;

// The file holds one "key=value" line per key, in key order; values are decimal ints.
class SettingsStore {
 public:
  // Reads the file. A missing file is an empty store. One that cannot be read or parsed is moved
  // aside to "<path>.unreadable-<UTC timestamp>" (not deleted), logged, and the store starts empty;
  // if even the move fails, the store refuses changes so the old file is never overwritten.
  SettingsStore(std::string path, Log& log);

  std::optional<int> GetInt(const std::string& key) const;
  int GetInt(const std::string& key, int fallback) const { return GetInt(key).value_or(fallback); }
  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  // Stores the value and rewrites the file before returning. A key must be non-empty and free of
  // '=' and control characters. When the file cannot be written the store keeps its previous
  // value, so memory never claims what the disk does not hold.
  Status SetInt(const std::string& key, int value);
  // Deleting a missing key succeeds without writing.
  Status DeleteKey(const std::string& key);
  const std::string& path() const { return path_; }

  static bool IsValidKey(std::string_view key);

 private:
  void Load();
  Status Save();
  std::string path_;
  Log& log_;
  std::map<std::string, int> values_;
  Status writable_;
};

}  // namespace kribble
