/*
 * Exercises the checks that stand before the platform services: which addresses and files may be
 * opened, which names may become part of a picture path, and which hosts may be pinged. Most
 * inputs sit at the edge of a rule, and where a check gives a message its text is compared too,
 * since it has to name the real cause. The printed names of two enums are pinned at the end.
 */
#include "engine/platform/platform_checks.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/platform.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

TEST(PlatformChecks, AnUnopenableUrlIsRefusedWithItsRealCause) {
  // The scheme is matched without regard to letter case, and a numeric host, a port and a fragment
  // are all accepted.
  EXPECT_TRUE(CheckOpenableUrl("HTTP://host.test/privacy").ok());
  EXPECT_TRUE(CheckOpenableUrl("https://127.0.0.1:8080/x#frag").ok());
  // Each message quotes the address and then gives its own reason, so a caller can tell a stray
  // space from a wrong scheme or a broken bracket.
  const std::pair<std::string, std::string> refused[] = {
      {"http://host.test/privacy policy", "refused to open \"http://host.test/privacy policy\": the address contains a space"},
      {"ftp://host.test/", "refused to open \"ftp://host.test/\": only http:// and https:// addresses are allowed; ftp: is not supported"},
      {"http://[::1", "refused to open \"http://[::1\": the IPv6 address in brackets is malformed"},
  };
  for (const auto& [url, message] : refused) {
    Status status = CheckOpenableUrl(url);
    ASSERT_FALSE(status.ok()) << url;
    EXPECT_EQ(status.error(), message);
  }
}

TEST(PlatformChecks, FileOpenerRefusesWhatIsNotARegularFile) {
  testing::TempDir dir;
  ASSERT_TRUE(Storage::WriteAll(dir / "mod.mcaddon", std::string_view("zip")).ok());
  std::filesystem::create_directory(dir / "folder");
  EXPECT_TRUE(CheckOpenableFile(dir / "mod.mcaddon").ok());
  // An empty path, a missing file and a directory share one message; only the path at its end
  // differs.
  for (std::string path : {std::string(), dir / "missing.mcaddon", dir / "folder"}) {
    Status status = CheckOpenableFile(path);
    ASSERT_FALSE(status.ok()) << path;
    EXPECT_EQ(status.error(), "File does not exist at path or permission denied: " + path);
  }
}

TEST(PlatformChecks, GalleryComponents) {
  // Only the exact names "." and ".." are special, so three dots pass, as do spaces, parentheses
  // and letters outside ASCII.
  for (std::string ok : {"3VUvaru", "Skin", "Skin (1).png", "a.b", "...", "ünï"}) {
    EXPECT_TRUE(CheckGalleryComponent(ok, "album").ok()) << ok;
  }
  // Both kinds of slash are refused, and so are control characters such as a tab or a zero byte.
  // The length 3 is what carries the zero byte into the string.
  for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string("../x"),
                          std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3), std::string("tab\t"),
                          std::string("/abs")}) {
    Status status = CheckGalleryComponent(bad, "album");
    EXPECT_FALSE(status.ok()) << bad;
    // The second argument says which part of the path was checked, and the error has to repeat it.
    EXPECT_NE(status.error().find("album"), std::string::npos) << status.error();
  }
}

TEST(PlatformChecks, PingableHosts) {
  // IPv6 addresses are given bare, without the brackets a URL needs, and a host name may end in a
  // dot.
  for (std::string ok : {"127.0.0.1", "::1", "fe80::1", "localhost", "ping.example.test", "Host-1.test."})
    EXPECT_TRUE(IsPingableHost(ok)) << ok;
  // A leading dash could be read as an option by a command-line program. The 254 letters exceed
  // the DNS limits for a label (63) and for a whole name (253). The length 11 covers the nine
  // characters of the address, a zero byte and the x, so the check must look past the zero.
  for (std::string bad : {std::string(""), std::string(" 127.0.0.1"), std::string("a b"), std::string("-x"),
                          std::string("-c1"), std::string("host\n"), std::string(254, 'a'), std::string("a_b"),
                          std::string("host;reboot"), std::string("h\xc3\xa9te"), std::string("127.0.0.1\0x", 11),
                          std::string("[::1]")}) {
    EXPECT_FALSE(IsPingableHost(bad)) << bad;
  }
}

// The two "Via" values print with "Reachable" in front, unlike their enumerators; NotReachable
// prints unchanged.
TEST(PlatformNames, OutcomesAndReachability) {
  EXPECT_EQ(ShareOutcomeName(ShareOutcome::Undetermined), "Undetermined");
  EXPECT_EQ(ShareOutcomeName(ShareOutcome::Shared), "Shared");
  EXPECT_EQ(ShareOutcomeName(ShareOutcome::NotShared), "NotShared");
  EXPECT_EQ(ReachabilityName(Reachability::NotReachable), "NotReachable");
  EXPECT_EQ(ReachabilityName(Reachability::ViaCarrierDataNetwork), "ReachableViaCarrierDataNetwork");
  EXPECT_EQ(ReachabilityName(Reachability::ViaLocalAreaNetwork), "ReachableViaLocalAreaNetwork");
}

}  // namespace
}  // namespace kribble
