#include "engine/web/address_policy.hpp"

#include <curl/curl.h>

#include <algorithm>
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

Part GetPart(CURLU* url, CURLUPart which) {
  char* part = nullptr;
  if (curl_url_get(url, which, &part, 0) != CURLUE_OK) return nullptr;
  return Part(part);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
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

}  // namespace

Status CheckWebAddress(std::string_view address) {
  if (address.empty()) return Refuse("the address is empty");
  for (unsigned char c : address) {
    if (c == ' ') return Refuse("the address contains a space");
    if (c < 0x20 || c == 0x7f) return Refuse("the address contains a control character");
    // libcurl reads "\" as part of the host or user, browsers read it as "/": the two would disagree.
    if (c == '\\') return Refuse("the address contains a backslash");
  }
  UrlHandle url(curl_url());
  if (!url) return Refuse("the address cannot be checked: out of memory");
  const std::string text(address);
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
  if (Part port = GetPart(url.get(), CURLUPART_PORT); port && std::string_view(port.get()) == "0")
    return Refuse("the port is not a number from 1 to 65535");
  return {};
}

}  // namespace kribble
