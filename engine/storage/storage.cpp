/*
 * Finds and creates the data directory, and reads and replaces whole files with POSIX calls,
 * turning failures into messages that name the path. WriteAll runs through TemporaryName,
 * WriteFully, fsync, rename and SyncDirectory; CommitFile joins that path at the fsync for a file
 * already written, and MoveIntoPlace does the rename alone. TemporaryName and IsTemporaryName must
 * agree on one name pattern, because SweepLeftovers deletes by it. An object holds just its
 * directory and the outcome of creating it; the file operations are static and take their own
 * paths.
 */
#include "engine/storage/storage.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>

#include "engine/storage/partial_download.hpp"
#include "engine/storage/unique_fd.hpp"

namespace kribble {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// The error number comes in as a value, so the string building here cannot change errno before it
// is read. Callers also pass codes that no call has set, such as EISDIR or ENOMEM.
Error FileError(std::string_view what, const std::string& path, int error) {
  return Error{std::string(what) + " " + path + ": " + Reason(error)};
}

// Takes the largest unit that divides the count exactly, so a limit is never shown rounded:
// 2097152 gives "2 MiB", 10240 gives "10 KiB" and 1536 stays "1536 bytes".
std::string SizeText(uint64_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// A lone "/" is kept, as stripping it would leave an empty path: "/data//" becomes "/data", "/"
// stays.
std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The directory that holds path, and the file's own name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  // "notes" gives {".", "notes"}, "/notes" gives {"/", "notes"} and "a/b/notes" gives {"a/b",
  // "notes"}, so the directory part is never empty and can be opened as it is.
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

constexpr const char* kTemporaryMark = ".tmp-";
// Has to match the width in the "%016llx" of TemporaryName, since IsTemporaryName counts back this
// many characters from the end.
constexpr size_t kTemporaryDigits = 16;

// Unique enough across threads and forked processes; O_EXCL settles the rest.
std::string TemporaryName(const std::string& directory, const std::string& fileName) {
  static std::atomic<uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  // A forked child inherits the generator's state and the counter, so the process id is what sets
  // its names apart from the parent's.
  uint64_t salt = random() ^ (uint64_t(::getpid()) << 32) ^ counter.fetch_add(1);
  // The mark takes 5 characters, the digits 16 and the terminator 1: 22 of the 24.
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%s%016llx", kTemporaryMark, static_cast<unsigned long long>(salt));
  // Keep the name short enough for NAME_MAX whatever the target's length.
  std::string stem = fileName.substr(0, 180);
  return (directory == "/" ? "" : directory) + "/." + stem + suffix;
}

Status WriteFully(int fd, std::span<const uint8_t> bytes) {
  size_t written = 0;
  // write may take fewer bytes than asked, so the rest is offered again from where it stopped; a
  // signal before any byte was taken just repeats the call.
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{Reason(errno)};
    }
    written += size_t(n);
  }
  return {};
}

// Flushing a file does not flush the directory entry that names it, so a rename needs this step to
// outlast a power cut.
Status SyncDirectory(const std::string& directory) {
  UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return Error{Reason(errno)};
  // Some file systems cannot flush a directory; the rename is as durable as they allow.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) return Error{Reason(errno)};
  return {};
}

}  // namespace

Storage::Storage(std::string dataDirectory) : dataDirectory_(StripTrailingSeparators(std::move(dataDirectory))) {
  assert(!dataDirectory_.empty() && "Storage needs a data directory");
  // A failure is kept for directoryStatus() rather than thrown, so construction succeeds even
  // without a usable directory.
  directoryStatus_ = CreateDirectories(dataDirectory_);
}

std::string Storage::DefaultDataDirectory() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return StripTrailingSeparators(dataHome) + "/kribble";
  const char* home = std::getenv("HOME");
  // With HOME unset or empty the result is relative to the working directory:
  // "./.local/share/kribble".
  std::string base = (home && home[0] != '\0') ? StripTrailingSeparators(home) : std::string(".");
  return base + "/.local/share/kribble";
}

std::string Storage::PathOf(std::string_view fileName) const {
  return dataDirectory_ + "/" + std::string(fileName);
}

bool Storage::Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<std::vector<uint8_t>> Storage::ReadAll(const std::string& path) {
  return ReadAll(path, std::numeric_limits<uint64_t>::max());
}

Result<std::vector<uint8_t>> Storage::ReadAll(const std::string& path, uint64_t maxBytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return FileError("cannot open", path, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return FileError("cannot read", path, errno);
  // Opening a directory read-only succeeds, so it is turned away here.
  if (S_ISDIR(info.st_mode)) return FileError("cannot read", path, EISDIR);
  const auto tooLarge = [&] { return Error{"cannot read " + path + ": it is larger than " + SizeText(maxBytes)}; };
  // Only a regular file's size means anything beforehand; for a pipe or device the check inside
  // the loop enforces the limit.
  if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > maxBytes) return tooLarge();
  std::vector<uint8_t> bytes;
  // A file too large for memory is an error like any other, not an exception in the frame loop.
  try {
    if (S_ISREG(info.st_mode)) bytes.reserve(size_t(info.st_size));
    uint8_t buffer[64 * 1024];
    for (;;) {
      ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return FileError("cannot read", path, errno);
      }
      if (n == 0) break;
      // Each chunk passes this test before it is added, so bytes.size() never exceeds maxBytes and
      // the subtraction cannot wrap, where a sum could near the largest limit. With a limit of
      // 100000, a first chunk of 65536 leaves room for 34464.
      if (uint64_t(n) > maxBytes - bytes.size()) return tooLarge();
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
  } catch (const std::bad_alloc&) {
    return FileError("cannot read", path, ENOMEM);
  }
  return bytes;
}

Status Storage::WriteAll(const std::string& path, std::string_view text) {
  return WriteAll(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Status Storage::WriteAll(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty() || path.back() == '/') return Error{"cannot write \"" + path + "\": not a file path"};
  auto [directory, fileName] = SplitPath(path);

  std::string temporary;
  UniqueFd fd;
  // Only a name already taken is worth another try; any other error would meet the next name too
  // and returns at once.
  for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
    temporary = TemporaryName(directory, fileName);
    fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd && errno != EEXIST) return FileError("cannot write", path, errno);
  }
  if (!fd) return FileError("cannot write", path, EEXIST);

  // The reason arrives as finished text, so closing and unlinking here cannot overwrite the errno
  // it came from.
  auto fail = [&](const std::string& reason) -> Status {
    fd.reset();
    ::unlink(temporary.c_str());
    return Error{"cannot write " + path + ": " + reason};
  };
  if (Status s = WriteFully(fd.get(), bytes); !s) return fail(s.error());
  // This must precede the rename: otherwise a power cut could leave the target's name on contents
  // that never reached the disk.
  if (::fsync(fd.get()) != 0) return fail(Reason(errno));
  // Some file systems report a failed write only at close, so its result counts. release() gives
  // up ownership first, which keeps the descriptor from being closed twice.
  if (::close(fd.release()) != 0) return fail(Reason(errno));
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(Reason(errno));
  if (Status s = SyncDirectory(directory); !s) return Error{"cannot write " + path + ": flushing the directory: " + s.error()};
  return {};
}

Status Storage::CommitFile(const std::string& finishedPath, const std::string& target) {
  auto fail = [&](const std::string& reason) -> Status { return Error{"cannot write " + target + ": " + reason}; };
  {
    // A read-only descriptor is enough, as fsync flushes the file's data whoever wrote it.
    UniqueFd fd(::open(finishedPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return fail(Reason(errno));
    if (::fsync(fd.get()) != 0) return fail(Reason(errno));
  }
  if (::rename(finishedPath.c_str(), target.c_str()) != 0) return fail(Reason(errno));
  if (Status s = SyncDirectory(SplitPath(target).first); !s) return fail("flushing the directory: " + s.error());
  return {};
}

Status Storage::MoveIntoPlace(const std::string& finishedPath, const std::string& target) {
  if (::rename(finishedPath.c_str(), target.c_str()) != 0) return Error{"cannot write " + target + ": " + Reason(errno)};
  return {};
}

bool Storage::IsTemporaryName(std::string_view name) {
  const std::string_view mark = kTemporaryMark;
  // "." + at least one character of the target's name + mark + the digits.
  if (name.size() < 2 + mark.size() + kTemporaryDigits || name.front() != '.') return false;
  // Matched from the end, because the target's own name may contain the mark as well. The shortest
  // match has 23 characters: the dot, one of the name, 5 of the mark and 16 digits.
  const std::string_view digits = name.substr(name.size() - kTemporaryDigits);
  if (name.substr(name.size() - kTemporaryDigits - mark.size(), mark.size()) != mark) return false;
  for (char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void Storage::SweepLeftovers(const std::string& directory, const std::set<std::string>& keepTargets) {
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return;  // nothing there yet
  // Names are gathered first and removed after the listing closes, so readdir does not run over a
  // changing directory and the checks on a download's two files see both still there.
  std::vector<std::string> doomed;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    // Only regular files of our own names; a link or a folder of that name is someone else's.
    struct stat info {};
    if (::fstatat(::dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (IsTemporaryName(name)) {
      doomed.push_back(name);
    } else if (auto target = partial_download::TargetOfDataName(name)) {
      const std::string targetPath = directory + "/" + *target;
      // The two files of a partial download stand or fall together: data without readable info is
      // dropped here, and info without data in the branch below.
      if (!keepTargets.contains(*target) || !partial_download::ReadInfo(targetPath)) doomed.push_back(name);
    } else if (auto target = partial_download::TargetOfInfoName(name)) {
      const std::string targetPath = directory + "/" + *target;
      if (!keepTargets.contains(*target) || !Exists(partial_download::DataPath(targetPath)) ||
          !partial_download::ReadInfo(targetPath)) {
        doomed.push_back(name);
      }
    }
  }
  ::closedir(listing);
  for (const std::string& name : doomed) ::unlink((directory + "/" + name).c_str());
}

Status Storage::CreateDirectories(const std::string& path) {
  if (path.empty()) return Error{"cannot create a directory with an empty path"};
  std::string partial;
  size_t start = 0;
  // Each round takes a longer prefix: "/a/b" gives "", which is skipped, then "/a", then "/a/b". A
  // doubled slash only repeats a directory that exists.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    partial = path.substr(0, slash);
    start = slash + 1;
    if (partial.empty() || partial == "." || partial == "..") continue;
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
      return FileError("cannot create directory", partial, errno);
    }
  }
  // mkdir's EEXIST also covers a plain file of that name, so the end result is checked; stat
  // follows links, so a link to a directory passes.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FileError("cannot create directory", path, errno);
  if (!S_ISDIR(info.st_mode)) return FileError("cannot create directory", path, ENOTDIR);
  return {};
}

bool Storage::IsPlainFileName(std::string_view name) {
  // A NUL would end the path early in a system call, so that "a", NUL, "b" would name the file
  // "a".
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace kribble
