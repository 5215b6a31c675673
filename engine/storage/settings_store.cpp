/*
 * Keeps integer settings in memory and rewrites the whole file after a change. The constructor
 * loads the file; SetInt and DeleteKey then edit values_, which GetInt reads, and hand over to
 * Save. onDisk_ holds the values last known to be in the file, and a failed save returns values_
 * to them. Saves happen within the call until WriteOnDiskLane names an engine, and in the
 * background from then on.
 */
#include "engine/storage/settings_store.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/background_task.hpp"
#include "engine/core/log.hpp"
#include "engine/storage/storage.hpp"

namespace kribble {
namespace {

constexpr uint64_t kMaxFileBytes = uint64_t{1} << 20;

// One bad line refuses the whole text, while an empty text is a valid empty set. Lines split at
// the first '=': "volume=7" gives 7, but "a=b=3" leaves "b=3", which is no integer. A negative
// number is accepted; a leading '+', a space or a value too large for int is not.
Result<std::map<std::string, int>> Parse(std::string_view text) {
  std::map<std::string, int> values;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return Error{"line " + std::to_string(lineNumber) + " is cut off"};
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::string where = "line " + std::to_string(lineNumber);
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Error{where + " has no '='"};
    std::string_view key = line.substr(0, equals);
    std::string_view number = line.substr(equals + 1);
    if (!SettingsStore::IsValidKey(key)) return Error{where + " has an invalid key"};
    int value = 0;
    auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || rest != number.data() + number.size()) {
      return Error{where + " has no integer value"};
    }
    if (!values.emplace(std::string(key), value).second) return Error{where + " repeats a key"};
  }
  return values;
}

// Every line ends in a line break, the last one included, because Parse takes a missing one as a
// sign of a cut-off file.
std::string Serialise(const std::map<std::string, int>& values) {
  std::string text;
  for (const auto& [key, value] : values) text += key + "=" + std::to_string(value) + "\n";
  return text;
}

// lstat does not follow links, so a dangling symbolic link also counts as taken.
bool PathTaken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string AsideName(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  std::string base = path + ".unreadable-" + stamp;
  std::string candidate = base;
  // rename would replace an existing file, so a free name is looked for: a second file set aside
  // within the same second gets "-2", a third "-3".
  for (int n = 2; PathTaken(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

}  // namespace

bool SettingsStore::IsValidKey(std::string_view key) {
  if (key.empty()) return false;
  for (unsigned char c : key) {
    if (c == '=' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

SettingsStore::SettingsStore(std::string path, Log& log) : path_(std::move(path)), log_(log) {
  Load();
  onDisk_ = values_;
}

// Only the pointer is kept, so the engine must stay alive as long as this store may save.
void SettingsStore::WriteOnDiskLane(Engine& engine) { diskLane_ = &engine; }

void SettingsStore::Load() {
  struct stat info {};
  // A missing file is the normal first start and leaves the settings empty. Other stat errors go
  // on to the read, which then decides.
  if (::stat(path_.c_str(), &info) != 0 && errno == ENOENT) return;

  std::string problem;
  // A few keys fit in far less; a huge file is set aside unread like any unreadable one.
  auto bytes = Storage::ReadAll(path_, kMaxFileBytes);
  if (!bytes) {
    problem = bytes.error();
  } else {
    auto parsed = Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (parsed) {
      values_ = std::move(*parsed);
      return;
    }
    problem = parsed.error();
  }

  // Moving the file away keeps its content from being overwritten by the next save.
  std::string aside = AsideName(path_);
  if (::rename(path_.c_str(), aside.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    // This error stays in writable_, so every later Save refuses and the file that could not be
    // moved is left as it is.
    writable_ = Error{"settings file " + path_ + " is unreadable and could not be moved aside"};
    log_.Error("Settings file " + path_ + " is unreadable (" + problem + ") and could not be moved aside (" +
               reason + "); settings will not be saved");
    return;
  }
  log_.Warning("Settings file " + path_ + " is unreadable (" + problem + "); moved aside to " + aside +
               ", starting with empty settings");
}

std::optional<int> SettingsStore::GetInt(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

// With a disk lane, a returned success means only that the write was handed over; how it ended is
// told to saved. An invalid key is told to saved as well, before the call returns.
Status SettingsStore::SetInt(const std::string& key, int value, std::function<void(const Status&)> saved) {
  if (!IsValidKey(key)) {
    Status refused = Error{"invalid settings key \"" + key + "\": it must be non-empty, without '=' or control characters"};
    if (saved) saved(refused);
    return refused;
  }
  values_[key] = value;
  return Save(std::move(saved));
}

// Deleting a key that is not there succeeds without writing.
Status SettingsStore::DeleteKey(const std::string& key) {
  auto found = values_.find(key);
  if (found == values_.end()) return {};
  values_.erase(found);
  return Save({});
}

Status SettingsStore::Save(std::function<void(const Status&)> saved) {
  auto tell = [&saved](const Status& outcome) {
    if (saved) saved(outcome);
    return outcome;
  };
  if (!writable_) {
    // The caller has already changed values_, so the change is undone here to keep GetInt from
    // showing something that cannot be saved.
    values_ = onDisk_;
    return tell(writable_);
  }
  if (!diskLane_) {
    Status written = Storage::WriteAll(path_, Serialise(values_));
    if (written) {
      onDisk_ = values_;
    } else {
      log_.Error("Settings not saved: " + written.error());
      values_ = onDisk_;
    }
    return tell(written);
  }
  // Numbers the writes so that the completion can tell whether a newer one has been given since.
  // The background work gets copies of the path and the text and does not touch the store.
  const uint64_t write = ++writesGiven_;
  RunInBackground(*diskLane_, BackgroundLane::Disk,
                  [path = path_, text = Serialise(values_)] { return Storage::WriteAll(path, text); },
                  [self = self_, values = values_, write, saved = std::move(saved)](Status written) {
                    // The pointer is null once the store is gone; the outcome is then dropped and
                    // saved is not called.
                    SettingsStore* store = *self;
                    if (!store) return;
                    if (written) {
                      store->onDisk_ = values;
                    } else {
                      store->log_.Error("Settings not saved: " + written.error());
                      // Only the newest write may roll back. If write 1 fails after write 2 was
                      // given, values_ already holds the change of write 2 and must stay; if write
                      // 2 fails too, values_ returns to onDisk_.
                      if (write == store->writesGiven_) store->values_ = store->onDisk_;
                    }
                    if (saved) saved(written);
                  });
  return {};
}

}  // namespace kribble
