// SettingsStore: small integers by key, kept in a file of the data directory and replaced atomically.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace kribble {

class Engine;
class Log;

// The file holds one "key=value" line per key, in key order; values are decimal ints.
class SettingsStore {
 public:
  // Reads the file. A missing file is an empty store. One that cannot be read or parsed is moved
  // aside to "<path>.unreadable-<UTC timestamp>" (not deleted), logged, and the store starts empty;
  // if even the move fails, the store refuses changes so the old file is never overwritten.
  SettingsStore(std::string path, Log& log);
  ~SettingsStore() { *self_ = nullptr; }
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  std::optional<int> GetInt(const std::string& key) const;
  int GetInt(const std::string& key, int fallback) const { return GetInt(key).value_or(fallback); }
  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  // From now on the file is rewritten on the engine's disk lane while frames go on, rather than
  // before a change returns.
  void WriteOnDiskLane(Engine& engine);

  // Stores the value and rewrites the file. A key must be non-empty and free of '=' and control
  // characters. When the file cannot be written the store goes back to what the disk holds, so
  // memory does not go on claiming what the disk does not hold. `saved` hears the outcome once:
  // within the call when it is known there (a refused key or store, or no disk lane), else in the
  // poll step that brings the write's result, the value readable meanwhile; the returned status
  // is the outcome when known, else success. A failed write that a later change overtook is only
  // logged: the later one writes every value again.
  Status SetInt(const std::string& key, int value, std::function<void(const Status&)> saved = {});
  // Deleting a missing key succeeds without writing.
  Status DeleteKey(const std::string& key);
  const std::string& path() const { return path_; }

  static bool IsValidKey(std::string_view key);

 private:
  void Load();
  // Writes the values; the outcome goes to saved (see SetInt).
  Status Save(std::function<void(const Status&)> saved);
  std::string path_;
  Log& log_;
  std::map<std::string, int> values_;
  // What the file holds, as far as the store knows.
  std::map<std::string, int> onDisk_;
  Status writable_;
  Engine* diskLane_ = nullptr;
  // Counts writes given to the disk lane, so that a result knows whether a later one follows.
  uint64_t writesGiven_ = 0;
  // Cleared when the store goes, for results that arrive after it.
  std::shared_ptr<SettingsStore*> self_ = std::make_shared<SettingsStore*>(this);
};

}  // namespace kribble
