// The one address rule: what it lets through, and a reason that names the real fault for the rest.
#include "engine/web/address_policy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kribble {
namespace {

TEST(AddressPolicy, AcceptsWebAddressesAndRefusesTheRestWithTheirReason) {
  struct Case {
    std::string address;
    std::string reason;  // empty: accepted
  } cases[] = {
      {"http://example.test", ""},
      {"https://example.test/store/apps/details?id=com.a.b", ""},
      {"https://127.0.0.1:8080/x#frag", ""},
      {"http://[::1]:80/", ""},
      {"https://user@host.test/", ""},
      {"https://host.test?q=1", ""},
      {"HTTP://host.test/", ""},
      {"hTTps://host.test/x", ""},
      {"http://host.test:1/", ""},
      {"http://host.test:65535/", ""},
      {"http://", "no host"},
      {"https://", "no host"},
      {"http:///path", "must be followed by // and the host"},
      {"http:/host.test/", "must be followed by // and the host"},
      {"http://:80/", "no host"},
      {"http://user@/", "no host"},
      {"http://host:8o/", "the port is not a number from 1 to 65535"},
      {"http://host.test:0/", "the port is not a number from 1 to 65535"},
      {"http://host.test:65536/", "the port is not a number from 1 to 65535"},
      {"http://[::1", "IPv6"},
      {"http://127.0.0.1:8080\\@other/", "backslash"},
      {"127.0.0.1:8080/file", "no http:// or https:// scheme"},
      {"host.test/file", "no http:// or https:// scheme"},
      {"//host.test/file", "no http:// or https:// scheme"},
      {"file:///etc/passwd", "only http:// and https:// addresses are allowed; file: is not supported"},
      {"javascript:alert(1)", "no http:// or https:// scheme"},
      {"ftp://host.test/", "only http:// and https:// addresses are allowed; ftp: is not supported"},
      {"httpx://host.test/", "only http:// and https:// addresses are allowed; httpx: is not supported"},
      {" http://host.test/", "contains a space"},
      {"http://host.test/ x", "contains a space"},
      {"http://host .test/", "contains a space"},
      {"http://host.test/\n", "contains a control character"},
      {"http://host.test/\t", "contains a control character"},
      {"http://host.test/\x7f", "contains a control character"},
      {std::string("http://host.test/\0x", 19), "contains a control character"},
      {"-http://host.test", "only http:// and https:// addresses are allowed"},
      {"", "the address is empty"},
  };
  for (const Case& c : cases) {
    Status status = CheckWebAddress(c.address);
    if (c.reason.empty()) {
      EXPECT_TRUE(status.ok()) << "\"" << c.address << "\": " << status.error();
    } else {
      ASSERT_FALSE(status.ok()) << "accepted \"" << c.address << "\"";
      EXPECT_NE(status.error().find(c.reason), std::string::npos)
          << "\"" << c.address << "\": expected \"" << c.reason << "\" in: " << status.error();
    }
  }
}

}  // namespace
}  // namespace kribble
