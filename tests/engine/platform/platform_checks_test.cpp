#include "engine/platform/platform_checks.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/platform.hpp"
#include "engine/storage/storage.hpp"
#include "tests/support/temp_dir.hpp"

namespace kribble {
namespace {

TEST(PlatformChecks, OpenableUrls) {
  struct Case {
    std::string url;
    bool openable;
  } cases[] = {
      {"http://example.test", true},
      {"https://example.test/store/apps/details?id=com.a.b", true},
      {"https://127.0.0.1:8080/x#frag", true},
      {"http://[::1]:80/", true},
      {"https://user@host.test/", true},
      {"https://host.test?q=1", true},
      {"http://", false},
      {"https://", false},
      {"http:///path", false},
      {"http://:80/", false},
      {"http://user@/", false},
      {"http://host:8o/", false},
      {"http://[::1", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://host.test/", false},
      {"HTTP://host.test/", false},
      {"httpx://host.test/", false},
      {" http://host.test/", false},
      {"http://host.test/ x", false},
      {"http://host.test/\n", false},
      {"http://host.test/\t", false},
      {"http://host.test/\x7f", false},
      {std::string("http://host.test/\0x", 19), false},
      {"-http://host.test", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << "\"" << c.url << "\"";
    Status status = CheckOpenableUrl(c.url);
    EXPECT_EQ(status.ok(), c.openable) << c.url;
  }
}

TEST(PlatformChecks, FileOpenerRefusesWhatIsNotARegularFile) {
  testing::TempDir dir;
  ASSERT_TRUE(Storage::WriteAll(dir / "mod.mcaddon", std::string_view("zip")).ok());
  std::filesystem::create_directory(dir / "folder");
  EXPECT_TRUE(CheckOpenableFile(dir / "mod.mcaddon").ok());
  for (std::string path : {std::string(), dir / "missing.mcaddon", dir / "folder"}) {
    Status status = CheckOpenableFile(path);
    ASSERT_FALSE(status.ok()) << path;
    EXPECT_EQ(status.error(), "File does not exist at path or permission denied: " + path);
  }
}

TEST(PlatformChecks, GalleryComponents) {
  for (std::string ok : {"3VUvaru", "Skin", "Skin (1).png", "a.b", "...", "ünï"}) {
    EXPECT_TRUE(CheckGalleryComponent(ok, "album").ok()) << ok;
  }
  for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string("../x"),
                          std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3), std::string("tab\t"),
                          std::string("/abs")}) {
    Status status = CheckGalleryComponent(bad, "album");
    EXPECT_FALSE(status.ok()) << bad;
    EXPECT_NE(status.error().find("album"), std::string::npos) << status.error();
  }
}

TEST(PlatformChecks, PingableHosts) {
  for (std::string ok : {"127.0.0.1", "::1", "localhost", "ping.example.test"}) EXPECT_TRUE(IsPingableHost(ok)) << ok;
  for (std::string bad : {std::string(""), std::string(" 127.0.0.1"), std::string("a b"), std::string("-x"),
                          std::string("host\n"), std::string(254, 'a')}) {
    EXPECT_FALSE(IsPingableHost(bad)) << bad;
  }
}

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
