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

  // The app never removes cache files, so a listed name is cached; any other name is looked up on
  // disk, since a routine may have written it after the listing.
  bool Exists(const std::string& fileName) const;
  size_t size() const { return names_.size(); }

 private:
  std::string directory_;
  std::unordered_set<std::string> names_;
};

}  // namespace FernHollowSdk
