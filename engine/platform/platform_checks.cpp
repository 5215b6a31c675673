/*
 * Checks input before the platform services act on it: addresses, files to open, gallery names and
 * hosts to ping. The Status checks return an error text that names the refused value;
 * IsPingableHost only says yes or no.
 */
#include "engine/platform/platform_checks.hpp"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "engine/web/address_policy.hpp"

namespace kribble {
namespace {

bool IsHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsIpLiteral(std::string_view host) {
  // inet_pton stops at the first NUL, so a valid address followed by NUL and more text would
  // otherwise pass.
  if (host.find('\0') != std::string_view::npos) return false;
  const std::string text(host);
  // Sized for IPv6, which leaves room for the shorter IPv4 result; only the return value is used.
  unsigned char address[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, text.c_str(), address) == 1 || ::inet_pton(AF_INET6, text.c_str(), address) == 1;
}

}  // namespace

Status CheckOpenableUrl(std::string_view url) {
  if (Status s = CheckWebAddress(url); !s) return Error{"refused to open \"" + std::string(url) + "\": " + s.error()};
  return {};
}

Status CheckOpenableFile(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a regular file passes, while a directory or a dangling link
  // is refused.
  if (!path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return {};
  return Error{"File does not exist at path or permission denied: " + path};
}

Status CheckGalleryComponent(std::string_view component, std::string_view what) {
  std::string label = std::string(what) + " \"" + std::string(component) + "\"";
  if (component.empty()) return Error{"empty " + std::string(what)};
  if (component == "." || component == "..") return Error{"invalid " + label};
  // Unsigned on purpose: as signed char, the bytes of UTF-8 letters would be negative and fall
  // under 0x20.
  for (unsigned char c : component) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return Error{"invalid " + label + ": no separators or control characters"};
  }
  return {};
}

bool IsPingableHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  // Literals go first because the colons of an IPv6 address would fail the host name test.
  if (IsIpLiteral(host)) return true;
  // Anything else is a host name; it must not read as an option of the ping tool either.
  return host.front() != '-' && std::all_of(host.begin(), host.end(), IsHostNameCharacter);
}

}  // namespace kribble
