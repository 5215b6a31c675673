#include "engine/platform/platform_checks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace kribble {
namespace {

bool IsControlOrSpace(unsigned char c) { return c <= 0x20 || c == 0x7f; }

bool HasControlOrSpace(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsControlOrSpace(static_cast<unsigned char>(c)); });
}

// The host of an authority "user@host:port", "[v6]:port" or "host"; nullopt when the port is
// malformed.
std::optional<std::string_view> HostOf(std::string_view authority) {
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
  } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return host;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  if (HasControlOrSpace(url)) return false;
  std::string_view rest;
  if (url.starts_with("http://")) rest = url.substr(7);
  else if (url.starts_with("https://")) rest = url.substr(8);
  else return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  auto host = HostOf(authority);
  return host && !host->empty();
}

Status CheckOpenableUrl(std::string_view url) {
  if (IsOpenableUrl(url)) return {};
  return Error{"refused to open \"" + std::string(url) + "\": only http:// and https:// addresses with a host"};
}

Status CheckOpenableFile(const std::string& path) {
  struct stat info {};
  if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return {};
  return Error{"File does not exist at path or permission denied: " + path};
}

Status CheckGalleryComponent(std::string_view component, std::string_view what) {
  std::string label = std::string(what) + " \"" + std::string(component) + "\"";
  if (component.empty()) return Error{"empty " + std::string(what)};
  if (component == "." || component == "..") return Error{"invalid " + label};
  for (unsigned char c : component) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return Error{"invalid " + label + ": no separators or control characters"};
  }
  return {};
}

bool IsPingableHost(std::string_view host) {
  return !host.empty() && host.size() <= 253 && host.front() != '-' && !HasControlOrSpace(host);
}

}  // namespace kribble
