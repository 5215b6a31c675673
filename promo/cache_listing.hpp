// CacheListing: the regular files of the data directory, listed once, so that a launch with every
// medium cached makes no file system call per entry.
#pragma once

#include <string>
#include <unordered_set>

namespace FernHollowSdk {

class CacheListing {
 public:
  // Lists the directory now; one that cannot be listed gives an empty listing.
  explicit CacheListing(std::string directory);

  // The cache routines add what they write, so a name that is neither listed nor added is not cached.
  // A broken file a view reports is removed and fetched again at once, so its name stays.
  bool Exists(const std::string& fileName) const { return names_.count(fileName) != 0; }
  void Add(const std::string& fileName) { names_.insert(fileName); }
  size_t size() const { return names_.size(); }

 private:
  std::unordered_set<std::string> names_;
};

}  // namespace FernHollowSdk
