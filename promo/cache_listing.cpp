#include "promo/cache_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <span>

#include "engine/gfx/jpeg_codec.hpp"
#include "engine/gfx/png_codec.hpp"
#include "engine/storage/unique_fd.hpp"

namespace FernHollowSdk {

namespace {

// What an ISO media file (MP4) may begin with: the size and type of its first box.
bool BeginsWithMediaBox(std::string_view head) {
  if (head.size() < 8) return false;
  const std::string_view type = head.substr(4, 4);
  for (std::string_view box : {"ftyp", "moov", "mdat", "free", "skip", "wide"}) {
    if (type == box) return true;
  }
  return false;
}

bool EndsWith(const std::string& name, std::string_view end) {
  return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Reads a medium's first bytes and size through the listing's directory; nothing for any other file
// or one that cannot be read (then it is listed as it is, as before).
std::optional<std::string> ProblemOf(int directory, const std::string& name) {
  if (!EndsWith(name, ".mp4") && !EndsWith(name, ".jpg")) return std::nullopt;
  kribble::UniqueFd fd(::openat(directory, name.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0) return std::nullopt;
  std::array<char, 16> head{};
  const ssize_t n = info.st_size > 0 ? ::pread(fd.get(), head.data(), head.size(), 0) : 0;
  if (n < 0) return std::nullopt;
  return CachedMediumProblem(name, std::string_view(head.data(), static_cast<size_t>(n)),
                             static_cast<uint64_t>(info.st_size));
}

}  // namespace

std::optional<std::string> CachedMediumProblem(const std::string& fileName, std::string_view head, uint64_t size) {
  if (size == 0) return "it is empty";
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size());
  if (EndsWith(fileName, ".mp4")) {
    if (!BeginsWithMediaBox(head)) return "it is not an MP4 video";
  } else if (EndsWith(fileName, ".jpg")) {
    if (!kribble::LooksLikeJpeg(bytes) && !kribble::LooksLikePng(bytes)) return "it is not a JPEG or PNG picture";
  }
  return std::nullopt;
}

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
    if (!regular) continue;
    std::string name = entry->d_name;
    if (std::optional<std::string> problem = ProblemOf(::dirfd(dir), name)) {
      // A medium that was cut or refused once would otherwise be trusted on every launch.
      if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) {
        removed_.emplace(std::move(name), std::move(*problem));
        continue;
      }
    }
    names_.insert(std::move(name));
  }
  ::closedir(dir);
}

std::optional<std::string> CacheListing::TakeRemoval(const std::string& fileName) {
  auto found = removed_.find(fileName);
  if (found == removed_.end()) return std::nullopt;
  std::string why = std::move(found->second);
  removed_.erase(found);
  return why;
}

}  // namespace FernHollowSdk
