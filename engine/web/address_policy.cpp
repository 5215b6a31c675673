/*
 * Decides whether a web address may be used and whether a redirect may be followed.
 * CheckWebAddress scans the raw bytes, lets libcurl parse the address, then checks scheme,
 * slashes, host and port, and the first failure gives the reason. CheckRedirect puts the target
 * through that check, then sorts both hosts by where they lead, going by their spelling alone, and
 * compares the two.
 */
#include "engine/web/address_policy.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace kribble {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct PartDeleter {
  void operator()(char* part) const { curl_free(part); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;
using Part = std::unique_ptr<char, PartDeleter>;

// Null stands for a part that is absent as well as for a failed read; callers decide whether that
// matters. The string is libcurl's and must be released with curl_free, which Part does.
Part GetPart(CURLU* url, CURLUPart which) {
  char* part = nullptr;
  if (curl_url_get(url, which, &part, 0) != CURLUE_OK) return nullptr;
  return Part(part);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. Only
  // ASCII letters are folded, whatever the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
         });
}

Status Refuse(std::string reason) { return Error{std::move(reason)}; }

Status ParseError(CURLUcode code) {
  switch (code) {
    case CURLUE_BAD_SCHEME:
    case CURLUE_BAD_SLASHES: return Refuse("the address has no http:// or https:// scheme");
    case CURLUE_NO_HOST: return Refuse("the address has no host");
    case CURLUE_BAD_PORT_NUMBER: return Refuse("the port is not a number from 1 to 65535");
    case CURLUE_BAD_IPV6: return Refuse("the IPv6 address in brackets is malformed");
    case CURLUE_BAD_HOSTNAME: return Refuse("the host name is malformed");
    default: return Refuse(std::string("the address is malformed: ") + curl_url_strerror(code));
  }
}

enum class Reach { Unspecified, Loopback, Private, Public };

Reach ReachOfIpv4(const uint8_t (&a)[4]) {
  if (a[0] == 0) return Reach::Unspecified;
  if (a[0] == 127) return Reach::Loopback;
  // The mask covers 172.16 to 172.31: for 172.20, 20 & 0xF0 is 16 and the address is private; for
  // 172.32 it is 32 and the address is public.
  if (a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168) ||
      (a[0] == 169 && a[1] == 254))
    return Reach::Private;
  return Reach::Public;
}

// Where a host of a checked address leads, judged from how it is written.
Reach ReachOfHost(std::string host) {
  // Brackets and zone go first because inet_pton takes neither: "[fe80::1%eth0]" becomes
  // "fe80::1". Left in, they would make the host look like a name and count as public.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (size_t zone = host.find('%'); zone != std::string::npos) host.resize(zone);
  std::transform(host.begin(), host.end(), host.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  // A final dot marks a fully qualified name, so "localhost." has to match the names below too.
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host == "localhost" || host.ends_with(".localhost")) return Reach::Loopback;
  uint8_t v4[4];
  // The classic forms too (127.1, 0x7f.0.0.1, 2130706433), which the name lookup reads as addresses.
  in_addr v4Address{};
  if (::inet_aton(host.c_str(), &v4Address) == 1) {
    // s_addr is in network byte order, so copying its bytes gives the octets as written on any
    // machine: 127.1 becomes 127, 0, 0, 1.
    std::memcpy(v4, &v4Address.s_addr, 4);
    return ReachOfIpv4(v4);
  }
  uint8_t v6[16];
  // What is no address literal by now is a name, and names other than localhost count as public.
  if (::inet_pton(AF_INET6, host.c_str(), v6) != 1) return Reach::Public;
  static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::equal(v6, v6 + 12, kMapped)) {
    const uint8_t mapped[4] = {v6[12], v6[13], v6[14], v6[15]};
    return ReachOfIpv4(mapped);
  }
  const bool zeroToLast = std::all_of(v6, v6 + 15, [](uint8_t b) { return b == 0; });
  if (zeroToLast && v6[15] == 0) return Reach::Unspecified;
  if (zeroToLast && v6[15] == 1) return Reach::Loopback;
  // The first test takes fc00::/7, so both fc and fd; the second takes fe80::/10, fe80 up to febf:
  // 0xBF & 0xC0 is 0x80, while fec0 gives 0xC0 and stays out.
  if ((v6[0] & 0xFE) == 0xFC || (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80)) return Reach::Private;
  return Reach::Public;
}

// The host of an address that CheckWebAddress let through.
std::string HostOf(std::string_view address) {
  UrlHandle url(curl_url());
  if (!url) return {};
  const std::string text(address);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return {};
  Part host = GetPart(url.get(), CURLUPART_HOST);
  return host ? std::string(host.get()) : std::string();
}

}  // namespace

Status CheckRedirect(std::string_view from, std::string_view to) {
  // Comes first because HostOf expects an address that parses.
  if (Status allowed = CheckWebAddress(to); !allowed) return allowed;
  const Reach target = ReachOfHost(HostOf(to));
  if (target == Reach::Unspecified) return Refuse("a redirect may not lead to an unspecified address");
  if (target != Reach::Public && ReachOfHost(HostOf(from)) == Reach::Public)
    return Refuse("a redirect from a public host may not lead to a loopback or private-network address");
  return {};
}

Status CheckWebAddress(std::string_view address) {
  if (address.empty()) return Refuse("the address is empty");
  // Read as unsigned, so the bytes of UTF-8 characters, 0x80 and up, are not negative and do not
  // pass for control characters.
  for (unsigned char c : address) {
    if (c == ' ') return Refuse("the address contains a space");
    if (c < 0x20 || c == 0x7f) return Refuse("the address contains a control character");
    // libcurl reads "\" as part of the host or user, browsers read it as "/": the two would disagree.
    if (c == '\\') return Refuse("the address contains a backslash");
  }
  UrlHandle url(curl_url());
  if (!url) return Refuse("the address cannot be checked: out of memory");
  const std::string text(address);
  // The flag lets the parser accept schemes libcurl does not support, so that they reach the
  // scheme check below and get its message instead of a general parse error.
  if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      code != CURLUE_OK)
    return ParseError(code);
  Part scheme = GetPart(url.get(), CURLUPART_SCHEME);
  const std::string_view schemeText = scheme ? std::string_view(scheme.get()) : std::string_view();
  if (schemeText != "http" && schemeText != "https")
    return Refuse("only http:// and https:// addresses are allowed; " + std::string(schemeText) + ": is not supported");
  // libcurl also takes "http:/host" and "http:///host"; an address written that way is a mistake.
  const std::string_view afterScheme = address.substr(schemeText.size());
  if (!EqualsNoCase(address.substr(0, schemeText.size()), schemeText) || !afterScheme.starts_with("://") ||
      afterScheme.substr(3).starts_with("/"))
    return Refuse("the scheme must be followed by // and the host");
  Part host = GetPart(url.get(), CURLUPART_HOST);
  if (!host || host.get()[0] == '\0') return Refuse("the address has no host");
  // GetPart asks for no default port, so an address without one yields null and skips this test.
  if (Part port = GetPart(url.get(), CURLUPART_PORT); port && std::string_view(port.get()) == "0")
    return Refuse("the port is not a number from 1 to 65535");
  return {};
}

}  // namespace kribble
