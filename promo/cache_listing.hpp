// CacheListing: the regular files of the data directory, listed once, so that a launch with every
// medium cached makes no file system call per entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace FernHollowSdk {

class CacheListing {
 public:
  // Lists the directory now; one that cannot be listed gives an empty listing. A cached medium (a
  // ".mp4" or ".jpg" file) that is empty or does not begin as its kind does is removed instead of
  // listed, so that this launch fetches it again.
  explicit CacheListing(std::string directory);

  // The cache routines add what they write, so a name that is neither listed nor added is not cached.
  bool Exists(const std::string& fileName) const { return names_.count(fileName) != 0; }
  void Add(const std::string& fileName) {
    names_.insert(fileName);
    removed_.erase(fileName);
  }
  size_t size() const { return names_.size(); }
  // Why the medium of this name was removed by the listing; told once.
  std::optional<std::string> TakeRemoval(const std::string& fileName);

 private:
  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, std::string> removed_;
};

// Why a cached medium's first bytes cannot be its kind's (by the file name's extension), or nothing:
// a video begins with an ISO media box, a picture as a JPEG or PNG file. Other names are not media.
std::optional<std::string> CachedMediumProblem(const std::string& fileName, std::string_view head, uint64_t size);

}  // namespace FernHollowSdk
