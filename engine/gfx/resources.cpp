/*
 * Turns picture files into shared textures, by resource path below a root folder or by plain file
 * system path. LoadTexture checks the path, tries the extensions and caches what LoadTextureFile
 * gives it. The deferred loader checks just the header and leaves a function in the texture that
 * decodes the pixels later. DecodeAside moves that decode to the disk lane, in steps that need
 * their order: take the decode, run it, accept its outcome.
 */
#include "engine/gfx/resources.hpp"

#include "engine/core/background_task.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kribble {
namespace {

// The biggest picture file read; a larger one could not decode within the pixel limits anyway.
constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{256} << 20;

// Compares each part between separators with "..": "a/../b" gives "a", then "..", and is refused,
// while "a..b" is a single part and passes.
Status CheckResourcePath(std::string_view path) {
  if (path.empty()) return Error{"empty resource path"};
  if (path.front() == '/' || path.front() == '\\') return Error{"resource path is absolute: " + std::string(path)};
  if (path.find('\0') != std::string_view::npos) return Error{"resource path contains a NUL byte"};
  // Backslashes count as separators too, so "..\\x" cannot slip past on any platform.
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") {
      return Error{"resource path leaves the resource folder: " + std::string(path)};
    }
    start = end + 1;
  }
  return Status::Ok();
}

}  // namespace

Resources::Resources(std::string root) : root_(std::move(root)) {}

// Only a success is cached, so a path that failed is looked up on disk again at the next call. A
// .png that exists but does not decode ends the call with its error; the .jpg is not tried then.
Result<std::shared_ptr<Texture>> Resources::LoadTexture(const std::string& path) {
  if (auto it = cache_.find(path); it != cache_.end()) return it->second;
  TRY(CheckResourcePath(path));

  std::filesystem::path base = std::filesystem::path(root_) / path;
  for (const char* extension : {".png", ".jpg"}) {
    std::filesystem::path file = base;
    // Appends to the name as it stands; replace_extension would turn "v1.2" into "v1.png".
    file += extension;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    std::shared_ptr<Texture> texture = TRY(LoadTextureFile(file.string()));
    cache_.emplace(path, texture);
    return texture;
  }
  return Error{"no texture at resource path " + path};
}

namespace {

// One open, one fstat and one read: a start reads every picture of the content, so this stays lean.
Result<std::vector<uint8_t>> ReadPictureFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot read " + path + ": " + std::generic_category().message(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Error{"cannot read " + path + ": " + std::generic_category().message(errno)};
  // Opening a directory read-only succeeds, so it has to be caught here.
  if (S_ISDIR(info.st_mode)) return Error{"cannot read " + path + ": " + std::generic_category().message(EISDIR)};
  if (!S_ISREG(info.st_mode)) return Error{"cannot read " + path + ": not a regular file"};
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxPictureFileBytes) return Error{"picture file is too large: " + path};
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before the size fstat gave, for example because it was cut short
    // meanwhile; that counts as a failure.
    if (n <= 0) return Error{"cannot read " + path};
    done += static_cast<size_t>(n);
  }
  return bytes;
}

}  // namespace

Result<std::shared_ptr<Texture>> LoadTextureFile(const std::string& path) {
  std::vector<uint8_t> bytes = TRY(ReadPictureFile(path));
  auto texture = std::make_shared<Texture>(0, 0);
  if (Status decoded = texture->Decode(bytes); !decoded) return Error{path + ": " + decoded.error()};
  texture->SetName(std::filesystem::path(path).stem().string());
  return texture;
}

Result<std::shared_ptr<Texture>> LoadTextureFileDeferred(const std::string& path, PictureBytes kept) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(TRY(ReadPictureFile(path)));
  Result<PictureSize> size = ReadPictureSize(*bytes);
  if (!size) return Error{path + ": " + size.error()};
  // Copies of this function share one buffer through the pointer, which matters because
  // TakeDeferredDecode copies it.
  std::function<Result<DecodedImage>()> decode = [bytes] { return DecodePicture(*bytes); };
  if (kept == PictureBytes::ReadAgain) {
    // The bytes go with this call.
    decode = [path]() -> Result<DecodedImage> {
      std::vector<uint8_t> again = TRY(ReadPictureFile(path));
      return DecodePicture(again);
    };
  }
  auto texture = Texture::Deferred(*size, std::move(decode));
  texture->SetName(std::filesystem::path(path).stem().string());
  return texture;
}

void DecodeAside(Engine& engine, const std::shared_ptr<Texture>& texture) {
  std::function<void()> decode = texture->TakeDeferredDecode();
  if (!decode) return;
  RunInBackground(
      engine, BackgroundLane::Disk,
      [decode = std::move(decode)] {
        decode();
        return true;
      },
      [weak = std::weak_ptr<Texture>(texture)](Result<bool>) {
        if (std::shared_ptr<Texture> decoded = weak.lock()) decoded->AcceptDecoded();
      });
}

}  // namespace kribble
