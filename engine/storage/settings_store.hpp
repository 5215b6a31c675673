// SettingsStore: small integers by key, kept in a file of the data directory and replaced atomically.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/core/result.hpp"

namespace kribble {

class Log;

class SettingsStore {
 public:
  // Reads the file; one that cannot be read is moved aside (not deleted), logged, and the store
  // starts empty.
  SettingsStore(std::string path, Log& log);

  std::optional<int> GetInt(const std::string& key) const;
  int GetInt(const std::string& key, int fallback) const { return GetInt(key).value_or(fallback); }
  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  // Stores the value and rewrites the file before returning.
  Status SetInt(const std::string& key, int value);
  Status DeleteKey(const std::string& key);
  const std::string& path() const { return path_; }

 private:
  Status Save();
  std::string path_;
  Log& log_;
  std::map<std::string, int> values_;
};

}  // namespace kribble
