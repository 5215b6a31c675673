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

TEST(AddressPolicy, RedirectsKeepToUnspecifiedLoopbackAndPrivateAddressesOnlyFromWhereTheyMayGo) {
  constexpr const char* kUnspecified = "may not lead to an unspecified address";
  constexpr const char* kInward = "a redirect from a public host may not lead to a loopback or private-network address";
  struct Case {
    std::string from, to;
    std::string reason;  // empty: followed
  } cases[] = {
      // The demo and the tests live on loopback.
      {"http://127.0.0.1:4000/a", "http://127.0.0.1:4001/b", ""},
      {"http://127.0.0.1:4000/a", "http://localhost:4001/b", ""},
      {"http://[::1]:4000/a", "http://127.0.0.2/b", ""},
      {"http://127.0.0.1/a", "http://cdn.example.test/b", ""},
      {"http://example.test/a", "https://cdn.example.test/b", ""},
      {"http://example.test/a", "http://203.0.113.7/b", ""},
      {"http://example.test/a", "http://172.32.0.1/b", ""},
      {"http://example.test/a", "http://[2001:db8::1]/b", ""},
      {"http://192.168.1.2/a", "http://10.0.0.1/b", ""},
      {"http://10.1.1.1/a", "http://127.0.0.1/b", ""},
      // Unspecified addresses reach this computer, from wherever.
      {"http://127.0.0.1:4000/a", "http://0.0.0.0:4000/b", kUnspecified},
      {"http://127.0.0.1:4000/a", "http://[::]:4000/b", kUnspecified},
      {"http://127.0.0.1:4000/a", "http://[::ffff:0.0.0.0]:4000/b", kUnspecified},
      {"http://example.test/a", "http://0.0.0.0/b", kUnspecified},
      {"http://127.0.0.1/a", "http://0/b", kUnspecified},
      // From the internet inwards.
      {"http://example.test/a", "http://127.0.0.1:4001/b", kInward},
      {"https://203.0.113.7/a", "http://127.1.2.3/b", kInward},
      // Short and numeric forms of an IPv4 address, which a name lookup takes as that address.
      {"http://example.test/a", "http://127.1/b", kInward},
      {"http://example.test/a", "http://2130706433/b", kInward},
      {"http://example.test/a", "http://0x7f.0.0.1/b", kInward},
      {"http://example.test/a", "http://0300.0250.1.1/b", kInward},
      {"http://example.test/a", "http://LOCALHOST./b", kInward},
      {"http://example.test/a", "http://app.localhost/b", kInward},
      {"http://example.test/a", "http://[::1]/b", kInward},
      {"http://example.test/a", "http://[::ffff:127.0.0.1]/b", kInward},
      {"http://example.test/a", "http://10.0.0.1/b", kInward},
      {"http://example.test/a", "http://172.16.0.1/b", kInward},
      {"http://example.test/a", "http://172.31.255.255/b", kInward},
      {"http://example.test/a", "http://192.168.0.10/b", kInward},
      {"http://example.test/a", "http://169.254.169.254/latest", kInward},
      {"http://example.test/a", "http://[fd00::1]/b", kInward},
      {"http://example.test/a", "http://[fe80::1%25eth0]/b", kInward},
      // The target meets the address rule first.
      {"http://127.0.0.1/a", "http://127.0.0.1/b c", "contains a space"},
      {"http://127.0.0.1/a", "file:///etc/passwd", "file: is not supported"},
  };
  for (const Case& c : cases) {
    Status status = CheckRedirect(c.from, c.to);
    if (c.reason.empty()) {
      EXPECT_TRUE(status.ok()) << c.from << " -> " << c.to << ": " << status.error();
    } else {
      ASSERT_FALSE(status.ok()) << "followed " << c.from << " -> " << c.to;
      EXPECT_NE(status.error().find(c.reason), std::string::npos) << c.from << " -> " << c.to << ": " << status.error();
    }
  }
}

}  // namespace
}  // namespace kribble
