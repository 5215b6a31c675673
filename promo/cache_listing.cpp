#include "promo/cache_listing.hpp"

#include <dirent.h>

#include "engine/storage/storage.hpp"

namespace FernHollowSdk {

CacheListing::CacheListing(std::string directory) : directory_(std::move(directory)) {
  DIR* dir = ::opendir(directory_.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    // Entries of unknown type are left to the lookup on disk.
    if (entry->d_type == DT_REG) names_.emplace(entry->d_name);
  }
  ::closedir(dir);
}

bool CacheListing::Exists(const std::string& fileName) const {
  return names_.count(fileName) != 0 || kribble::Storage::Exists(directory_ + "/" + fileName);
}

}  // namespace FernHollowSdk
