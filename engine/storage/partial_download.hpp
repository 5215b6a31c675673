// PartialDownload: the files a download keeps beside its target until it is whole.
//
// The body grows in ".NAME.part"; ".NAME.part-info" says which version of which address it is part
// of, so that a later try (also after a restart) can ask for the rest and tell whether the server
// still has the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace kribble {

struct PartialInfo {
  std::string address;
  uint64_t length = 0;  // the whole file's length
  // What identifies the version: the reply's ETag, else its Last-Modified.
  std::string etag;
  std::string lastModified;

  const std::string& validator() const { return etag.empty() ? lastModified : etag; }
};

namespace partial_download {

// ".NAME.part" and ".NAME.part-info" beside target.
std::string DataPath(const std::string& target);
std::string InfoPath(const std::string& target);
// The target's file name a partial's file name belongs to, or nothing when fileName is not a
// partial's data file.
std::optional<std::string> TargetOfDataName(std::string_view fileName);
std::optional<std::string> TargetOfInfoName(std::string_view fileName);

std::string FormatInfo(const PartialInfo& info);
// Nothing when the text is not a whole, well-formed side file.
std::optional<PartialInfo> ParseInfo(std::string_view text);
std::optional<PartialInfo> ReadInfo(const std::string& target);
Status WriteInfo(const std::string& target, const PartialInfo& info);
// Removes both files; missing ones are fine.
void Remove(const std::string& target);

}  // namespace partial_download
}  // namespace kribble
