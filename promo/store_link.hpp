// Store links: the link patterns with their "{0}" placeholder, and the query encoding of store ids.
#pragma once

#include <string>
#include <string_view>

namespace FernHollowSdk {

// host + "/store/apps/details?id={0}"; host is scheme and host, such as "https://store.example".
std::string PlayStoreUrlPattern(const std::string& host);
// host + "/app/apple-store/id{0}".
std::string AppStoreUrlPattern(const std::string& host);
// Replaces "{0}" in a link pattern with the value, unchanged.
std::string FormatLink(const std::string& pattern, const std::string& value);
// A value as a URL query value: unreserved characters stay, every other byte becomes %XX, so a value
// from the catalogue cannot add query keys or change the address. A package name is unchanged.
std::string PercentEncodeQueryValue(std::string_view value);

}  // namespace FernHollowSdk
