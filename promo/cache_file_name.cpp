/*
 * Turns a catalogue entry's optional text fields into a cache file name, a path and a download
 * address, and gives the reason a file name is refused. Both switches choose fields by kind, so a
 * new kind needs a case in each.
 */
#include "promo/cache_file_name.hpp"

namespace FernHollowSdk {

namespace {
// Part and MediaAddress return references to this string, so it has to outlive their calls.
const std::string kNone;

const std::string& Part(const std::optional<std::string>& value) { return value ? *value : kNone; }
}  // namespace

std::string CacheFileName(const FHCrossPromoAsset& entry, MediaKind kind) {
  switch (kind) {
    case MediaKind::Video: return Part(entry.appname) + Part(entry.appvideoname) + ".mp4";
    case MediaKind::Banner: return Part(entry.appname) + Part(entry.appbannername) + ".jpg";
    case MediaKind::Icon: return Part(entry.appname) + Part(entry.appiconname) + ".jpg";
  }
  return {};
}

std::string CachePath(const std::string& dataDirectory, const FHCrossPromoAsset& entry, MediaKind kind) {
  return dataDirectory + "/" + CacheFileName(entry, kind);
}

const std::string& MediaAddress(const FHCrossPromoAsset& entry, MediaKind kind) {
  switch (kind) {
    case MediaKind::Video: return Part(entry.appvideourl);
    case MediaKind::Banner: return Part(entry.appbannerurl);
    case MediaKind::Icon: return Part(entry.appiconurl);
  }
  return kNone;
}

std::optional<std::string> CacheFileNameProblem(std::string_view fileName) {
  if (fileName.find('/') != std::string_view::npos) return "it contains \"/\"";
  if (fileName.find('\\') != std::string_view::npos) return "it contains \"\\\"";
  // C file calls stop at the first NUL, so they would use a shorter name than the one checked.
  if (fileName.find('\0') != std::string_view::npos) return "it contains a NUL character";
  if (fileName == "." || fileName == "..") return "it names a directory";
  return std::nullopt;
}

}  // namespace FernHollowSdk
