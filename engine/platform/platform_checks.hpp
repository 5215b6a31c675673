// The checks both platform backends apply before handing anything to the system.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace kribble {

// An address that CheckWebAddress accepts; the error reads "refused to open "URL": " and the reason.
Status CheckOpenableUrl(std::string_view url);

// A non-empty path naming an existing regular file (symbolic links followed). The error reads
// "File does not exist at path or permission denied: " followed by the path.
Status CheckOpenableFile(const std::string& path);

// One path component for the gallery: non-empty, not "." or "..", without '/', '\' or control
// characters (NUL included). what names the part in the error ("album", "file name").
Status CheckGalleryComponent(std::string_view component, std::string_view what);

// A host to ping: an IPv4 or IPv6 literal, or a host name of at most 253 letters, digits, hyphens
// and dots that does not start with a hyphen.
bool IsPingableHost(std::string_view host);

}  // namespace kribble
