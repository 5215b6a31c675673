#include "promo/cache_listing.hpp"

#include <dirent.h>
#include <sys/stat.h>

namespace FernHollowSdk {

CacheListing::CacheListing(std::string directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    bool regular = entry->d_type == DT_REG;
    // Some file systems do not say; those entries are looked at one by one (symbolic links followed,
    // as a cached file is read through them).
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat info {};
      regular = ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names_.emplace(entry->d_name);
  }
  ::closedir(dir);
}

}  // namespace FernHollowSdk
