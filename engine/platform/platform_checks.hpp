// The checks both platform backends apply before handing anything to the system.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace kribble {

// http:// or https:// (lower case) with a non-empty host and a numeric port if any; no spaces or
// control characters anywhere.
bool IsOpenableUrl(std::string_view url);
Status CheckOpenableUrl(std::string_view url);

// A non-empty path naming an existing regular file (symbolic links followed). The error reads
// "File does not exist at path or permission denied: " followed by the path.
Status CheckOpenableFile(const std::string& path);

// One path component for the gallery: non-empty, not "." or "..", without '/', '\' or control
// characters (NUL included). what names the part in the error ("album", "file name").
Status CheckGalleryComponent(std::string_view component, std::string_view what);

// A host name or address to ping: non-empty, at most 253 bytes, no spaces or control
// characters, not starting with '-'.
bool IsPingableHost(std::string_view host);

}  // namespace kribble
