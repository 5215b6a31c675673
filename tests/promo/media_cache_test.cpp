// The media cache: files found from an earlier launch, downloads in order, failures, shared files,
// refused names, and what is flagged at the moment of the data-arrived event.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/promo/promo_world.hpp"

namespace {

using FernHollowSdk::FernHollowSdkManager;
using kribble::testing::CatalogueEntry;
using kribble::testing::PromoWorld;
using Lines = std::vector<std::string>;

// Notes which flags were set when the event came.
class FlagsAtEvent final : public kribble::ComponentOf<FlagsAtEvent> {
 public:
  // Read by name only through this probe type; the probe itself looks at the manager and changes
  // nothing in it.
  static constexpr const char* kTypeName = "FlagsAtEvent";
  // One row per catalogue entry for each event, in the order video, banner, icon. Rows are
  // appended and never cleared, so a second event would add a second set and the size checks in
  // the tests would fail.
  std::vector<std::array<bool, 3>> flags;
  void OnArrive() {
    for (const auto& e : FernHollowSdkManager::Instance(engine())->crossPromoAssetsRoot.data) {
      flags.push_back({e->isVideoDownloaded, e->isBannerDownloaded, e->isIconDownloaded});
    }
  }

 protected:
  void OnEnable() override { FernHollowSdkManager::OnDataArrive(engine()).Subscribe(this, &FlagsAtEvent::OnArrive); }
  void OnDisable() override { FernHollowSdkManager::OnDataArrive(engine()).Unsubscribe(this, &FlagsAtEvent::OnArrive); }
};

// Puts the manager and the probe into the same scene build, so the probe exists before the test
// waits for the reply. The three switches are passed on to AddManager. The returned pointer refers
// to a component held by the engine, so the caller must not delete it.
FlagsAtEvent* Build(PromoWorld& world, bool video = true, bool banner = true, bool icon = true) {
  FlagsAtEvent* probe = nullptr;
  world.te().Build([&](kribble::Engine& e) {
    world.AddManager(e, video, banner, icon);
    probe = &e.CreateObject("Probe").AddComponent<FlagsAtEvent>();
  });
  return probe;
}

// Binary mode keeps the bytes as they were stored. A file that can't be opened gives an empty
// string, so compare the result with non-empty contents.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses at(), which throws while the catalogue has not been read, so wait for the reply or a later
// log line first. To poll earlier than that, use Flagged.
const FernHollowSdk::FHCrossPromoAsset& Entry(PromoWorld& world, size_t i) {
  return *world.manager()->crossPromoAssetsRoot.data.at(i);
}

// True once the catalogue is read and entry i has the flag.
bool Flagged(PromoWorld& world, size_t i, bool FernHollowSdk::FHCrossPromoAsset::*flag) {
  const auto& data = world.manager()->crossPromoAssetsRoot.data;
  // The size check comes first because RunUntil polls this before the reply has filled the list;
  // entry i is then simply not flagged yet.
  return i < data.size() && (*data[i]).*flag;
}

TEST(MediaCache, EverythingCachedFlagsAllBeforeTheEventWithoutAnyRequest) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "Zod Uvuzavo"}, {.appname = "Moss"}});
  // A cached file is named after the app followed directly by the medium's name, so Moss and promo
  // give Mosspromo.mp4.
  for (const char* app : {"Zod Uvuzavo", "Moss"}) {
    world.Cache(std::string(app) + "promo.mp4");
    world.Cache(std::string(app) + "wide.jpg");
    world.Cache(std::string(app) + "icon.jpg");
  }
  FlagsAtEvent* probe = Build(world);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  // Two rows for two entries mean that the event came exactly once.
  ASSERT_EQ(probe->flags.size(), 2u);
  for (const auto& f : probe->flags) EXPECT_EQ(f, (std::array<bool, 3>{true, true, true}));
  // The extra frames give a mistaken download time to reach the server before the requests are
  // counted.
  world.te().Frames(30);
  EXPECT_EQ(world.allMediaRequests(), 0);
  const std::string d = world.dataDir();
  // LogFrom returns everything up to the end of the log, so a surplus line fails the comparison
  // too. The order shows each kind going through both entries before the next kind starts, and the
  // icons being reported with the banner wording.
  EXPECT_EQ(world.LogFrom("All Data arrives sucessfully"),
            (Lines{"All Data arrives sucessfully", "video is available " + d + "/Zod Uvuzavopromo.mp4",
                   "video is available " + d + "/Mosspromo.mp4", "Banner is available " + d + "/Zod Uvuzavowide.jpg",
                   "Banner is available " + d + "/Mosswide.jpg", "Banner is available " + d + "/Zod Uvuzavoicon.jpg",
                   "Banner is available " + d + "/Mossicon.jpg", "data "}));
}

// Entries of one kind are handled strictly in order. A is on disk and is flagged at once, B has to
// be downloaded, and C waits behind B although its file is already there.
TEST(MediaCache, CachedMissingCachedFlagsTheThirdOnlyAfterTheSecondDownload) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}, {.appname = "B"}, {.appname = "C"}});
  world.Cache("Apromo.mp4");
  world.Cache("Cpromo.mp4");
  world.SetMedium("Bpromo.mp4", "video bytes of B");
  FlagsAtEvent* probe = Build(world, true, false, false);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  ASSERT_EQ(probe->flags.size(), 3u);
  EXPECT_TRUE(probe->flags[0][0]);
  EXPECT_FALSE(probe->flags[1][0]);
  // C's file is cached, yet the flag is still false at the event because the routine is held up at
  // B.
  EXPECT_FALSE(probe->flags[2][0]);

  // The path line is written for B's finished download. C needs no request, so its flag can be
  // checked right after it without a further wait.
  ASSERT_TRUE(world.RunUntilLogged(" video Path : "));
  EXPECT_TRUE(Entry(world, 1).isVideoDownloaded);
  EXPECT_TRUE(Entry(world, 2).isVideoDownloaded);
  EXPECT_EQ(ReadFile(world.dataDir() + "/Bpromo.mp4"), "video bytes of B");
  EXPECT_EQ(world.mediaRequests("Bpromo.mp4"), 1);
  // The total equals B's single request, so neither of the cached files was fetched again.
  EXPECT_EQ(world.allMediaRequests(), 1);
}

TEST(MediaCache, AVideoIsFlaggedOneSecondOfGameTimeAfterItsWrite) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}});
  world.SetMedium("Apromo.mp4", "v");
  Build(world, true, false, false);
  // Waits for the file itself instead of a log line, because the path line and the flag only come
  // after the delay being measured.
  ASSERT_TRUE(world.te().RunUntil([&] { return std::filesystem::exists(world.dataDir() + "/Apromo.mp4"); }));
  const float written = world.engine().clock().time();
  EXPECT_FALSE(Entry(world, 0).isVideoDownloaded);
  ASSERT_TRUE(world.RunUntilLogged("video is downloaded"));
  EXPECT_TRUE(Entry(world, 0).isVideoDownloaded);
  // The file is noticed at a poll, which may come slightly after the write, so the measured span
  // can fall a little short of a full second.
  EXPECT_GE(world.engine().clock().time() - written, 0.98f);
  const std::string path = world.dataDir() + "/Apromo.mp4";
  // The line "data " stands between the start and the path, so the handling of the reply ends
  // while the download is still under way.
  EXPECT_EQ(world.LogFrom("video is downloading"),
            (Lines{"video is downloading" + world.MediaUrl("Apromo.mp4"), "data ", " video Path : " + path,
                   "video is downloaded"}));
}

TEST(MediaCache, BannerAndIconRoutinesWriteTheBannerLines) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}});
  world.SetMedium("Aicon.jpg", "icon");
  // Only the icon switch is on, so the banner lines in the log can come from nothing but the icon
  // routine.
  Build(world, false, false, true);
  ASSERT_TRUE(world.RunUntilLogged("Banner is downloaded"));
  EXPECT_EQ(world.LogFrom("Banner is downloading"),
            (Lines{"Banner is downloading", "data ", " Banner Path : " + world.dataDir() + "/Aicon.jpg",
                   "Banner is downloaded"}));
  EXPECT_TRUE(Entry(world, 0).isIconDownloaded);
  // The log speaks of a banner, but the flag that is set is the icon's; the wording must not be
  // taken as a sign of the kind.
  EXPECT_FALSE(Entry(world, 0).isBannerDownloaded);
  EXPECT_FALSE(Entry(world, 0).isVideoDownloaded);
}

TEST(MediaCache, AFailedDownloadLogsItsErrorWritesNothingAndGoesOn) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}, {.appname = "B"}});
  world.SetMedium("Bpromo.mp4", "b");  // A's video is answered 404
  Build(world, true, false, false);
  // The path line is written for a stored file only, so with A failing its first appearance
  // belongs to B.
  ASSERT_TRUE(world.RunUntilLogged(" video Path : "));
  // The line "video is downloaded" follows a failure as well. It marks the end of an attempt, and
  // only the flag and the file tell whether the attempt succeeded.
  EXPECT_EQ(world.LogFrom("video is downloading"),
            (Lines{"video is downloading" + world.MediaUrl("Apromo.mp4"), "data ", "HTTP/1.1 404 Not Found",
                   "video is downloaded",
                   "video is downloading" + world.MediaUrl("Bpromo.mp4"), " video Path : " + world.dataDir() + "/Bpromo.mp4",
                   "video is downloaded"}));
  EXPECT_FALSE(Entry(world, 0).isVideoDownloaded);
  EXPECT_TRUE(Entry(world, 1).isVideoDownloaded);
  EXPECT_FALSE(std::filesystem::exists(world.dataDir() + "/Apromo.mp4"));
}

TEST(MediaCache, AnEmptyReplyIsAFailedDownloadAndNothingIsStored) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}, {.appname = "B"}});
  // The medium exists with no bytes, so the server answers with success and an empty body. This is
  // a different case from the 404 of an unknown file.
  world.SetMedium("Apromo.mp4", "");
  world.SetMedium("Bpromo.mp4", "b");
  Build(world, true, false, false);
  ASSERT_TRUE(world.RunUntilLogged(" video Path : "));
  EXPECT_EQ(world.LogFrom("video is downloading"),
            (Lines{"video is downloading" + world.MediaUrl("Apromo.mp4"), "data ", "the reply is empty",
                   "video is downloaded", "video is downloading" + world.MediaUrl("Bpromo.mp4"),
                   " video Path : " + world.dataDir() + "/Bpromo.mp4", "video is downloaded"}));
  EXPECT_FALSE(Entry(world, 0).isVideoDownloaded);
  EXPECT_FALSE(std::filesystem::exists(world.dataDir() + "/Apromo.mp4"));
  // A leftover part would have a name starting with a dot, which the check on the final name above
  // can't notice.
  for (const auto& file : std::filesystem::directory_iterator(world.dataDir())) {
    EXPECT_FALSE(file.path().filename().string().starts_with(".")) << "a part was left: " << file.path();
  }
}

TEST(MediaCache, TwoEntriesSharingAFileDownloadItOnce) {
  PromoWorld world;
  // Both entries lead to one name: Same with x and Sam with ex each give Samex.jpg. Their default
  // addresses are built from the same pieces and are equal too.
  world.ServeCatalogue({{.appname = "Same", .appbannername = "x"}, {.appname = "Sam", .appbannername = "ex"}});
  world.SetMedium("Samex.jpg", "banner");
  Build(world, false, true, false);
  ASSERT_TRUE(world.te().RunUntil([&] { return Flagged(world, 1, &FernHollowSdk::FHCrossPromoAsset::isBannerDownloaded); }));
  EXPECT_TRUE(Entry(world, 0).isBannerDownloaded);
  EXPECT_EQ(world.mediaRequests("Samex.jpg"), 1);
  // The second entry finds the file that the first one stored, so it takes the path for cached
  // files and logs the banner as available.
  EXPECT_TRUE(world.te().log().Contains("Banner is available " + world.dataDir() + "/Samex.jpg"));
}

TEST(MediaCache, NamesThatLeaveTheDataDirectoryAreRefusedAndTheNextEntryIsHandled) {
  PromoWorld world;
  const std::string outside = std::filesystem::path(world.dataDir()).parent_path().string();
  // The name is joined without a separator: two dots, then /../escaped, then .jpg give
  // ../../escaped.jpg. The address is given explicitly so that it stays valid whatever the name
  // is.
  world.ServeCatalogue({{.appname = "..", .appiconname = "/../escaped", .appiconurl = world.MediaUrl("evil.jpg")},
                        {.appname = "Back", .appiconname = "\\\\\\\\x", .appiconurl = world.MediaUrl("evil.jpg")},
                        {.appname = "Good"}});
  // This file is really served, so an accepted name would lead to stored bytes and not just to a
  // 404.
  world.SetMedium("evil.jpg", "evil");
  world.SetMedium("Goodicon.jpg", "icon");
  Build(world, false, false, true);
  ASSERT_TRUE(world.RunUntilLogged("Banner is downloaded"));
  EXPECT_TRUE(world.te().log().Contains("refused the icon file name \"../../escaped.jpg\" of entry 0 (..): it contains \"/\""));
  EXPECT_TRUE(world.te().log().Contains("refused the icon file name \"Back\\x.jpg\" of entry 1 (Back): it contains \"\\\""));
  EXPECT_EQ(world.mediaRequests("evil.jpg"), 0);
  EXPECT_FALSE(Entry(world, 0).isIconDownloaded);
  EXPECT_FALSE(Entry(world, 1).isIconDownloaded);
  // The good entry comes last on purpose of the check: its flag shows that the two refusals did
  // not end the routine.
  EXPECT_TRUE(Entry(world, 2).isIconDownloaded);
  EXPECT_FALSE(std::filesystem::exists(outside + "/escaped.jpg"));
}

TEST(MediaCache, ANameWithANulIsRefused) {
  PromoWorld world;
  // The raw string keeps the JSON escape as it is, so the NUL only comes into being when the reply
  // is parsed. There is no banner name here, and the file name is just the app name with .jpg.
  world.SetCatalogue(200, R"({"data":[{"appname":"A\u0000","appbannerurl":"http:\/\/127.0.0.1:1\/b"}]})");
  Build(world, false, true, false);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  // The log shows the NUL as the visible text \x00; the doubled backslash in this literal stands
  // for a single one.
  EXPECT_TRUE(world.te().log().Contains("refused the banner file name \"A\\x00.jpg\" of entry 0 (A\\x00): it contains a NUL character"));
  // The refusal comes before the start line, so no download is announced for the name.
  EXPECT_FALSE(world.te().log().Contains("Banner is downloading"));
}

TEST(MediaCache, AnEntryWithoutAnAddressCountsAsAFailedDownload) {
  PromoWorld world;
  // The entry has a video name but no address field at all, which CatalogueJson can't express
  // because it fills in a default address.
  world.SetCatalogue(200, R"({"data":[{"appname":"A","appvideoname":"v"}]})");
  Build(world, true, false, false);
  ASSERT_TRUE(world.RunUntilLogged("video is downloaded"));
  // The start line ends without an address. Nothing has to be waited for, so the attempt is over
  // before "data " is logged, unlike in a real download.
  EXPECT_EQ(world.LogFrom("video is downloading"),
            (Lines{"video is downloading", "no video address for entry 0", "video is downloaded", "data "}));
  EXPECT_FALSE(Entry(world, 0).isVideoDownloaded);
}

TEST(MediaCache, AnAddressWithoutASchemeIsLoggedAndThatMediumLeftOut) {
  PromoWorld world;
  // Cuts off the seven characters of the scheme and keeps host, port and path, so the address
  // would work if the scheme were there.
  const std::string withoutScheme = world.MediaUrl("Apromo.mp4").substr(std::string("http://").size());
  world.ServeCatalogue({{.appname = "A", .appvideourl = withoutScheme}, {.appname = "B"}});
  world.SetMedium("Apromo.mp4", "a");
  world.SetMedium("Bpromo.mp4", "b");
  Build(world, true, false, false);
  ASSERT_TRUE(world.RunUntilLogged(" video Path : "));
  // A is refused without any wait, so B's download has already started when "data " is logged.
  EXPECT_EQ(world.LogFrom("video is downloading"),
            (Lines{"video is downloading" + withoutScheme,
                   "refused the video address \"" + withoutScheme +
                       "\" of entry 0 (A): the address has no http:// or https:// scheme",
                   "video is downloaded", "video is downloading" + world.MediaUrl("Bpromo.mp4"), "data ",
                   " video Path : " + world.dataDir() + "/Bpromo.mp4", "video is downloaded"}));
  EXPECT_EQ(world.mediaRequests("Apromo.mp4"), 0);
  EXPECT_FALSE(Entry(world, 0).isVideoDownloaded);
  EXPECT_TRUE(Entry(world, 1).isVideoDownloaded);
}

TEST(MediaCache, AWriteThatFailsEndsOnlyThatRoutine) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}, {.appname = "B"}});
  // A directory where A's banner would go: not a cached file, and the write over it fails.
  std::filesystem::create_directory(world.dataDir() + "/Awide.jpg");
  // All four files are served, so the failed write is the only thing that can stop a routine.
  for (const char* file : {"Awide.jpg", "Bwide.jpg", "Aicon.jpg", "Bicon.jpg"}) world.SetMedium(file, "bytes");
  Build(world, false, true, true);
  // The icon routine's last flag is the signal to wait for, since the banner routine will not set
  // one.
  ASSERT_TRUE(world.te().RunUntil([&] { return Flagged(world, 1, &FernHollowSdk::FHCrossPromoAsset::isIconDownloaded); }));
  // More frames give the banner routine a chance to reach B, so that the checks below would notice
  // if it went on.
  world.te().Frames(10);
  EXPECT_FALSE(Entry(world, 0).isBannerDownloaded);
  EXPECT_FALSE(Entry(world, 1).isBannerDownloaded) << "the banner routine ended at A";
  EXPECT_EQ(world.mediaRequests("Bwide.jpg"), 0);
  EXPECT_TRUE(Entry(world, 0).isIconDownloaded) << "the icon routine is not affected";
  bool errorLogged = false;
  for (const auto& e : world.te().log().entries) {
    // The whole log is searched, and one error-level entry naming the file is enough; the exact
    // wording of the file system's message is left open.
    errorLogged |= e.level == kribble::LogLevel::Error && e.text.find("Awide.jpg") != std::string::npos;
  }
  EXPECT_TRUE(errorLogged);
}

TEST(MediaCache, SwitchesDecideWhichKindsAreCachedAndFlagged) {
  struct SwitchCase {
    bool video, banner, icon;
  };
  for (const SwitchCase s : {SwitchCase{false, true, true}, SwitchCase{true, false, false}, SwitchCase{false, false, false}}) {
    // Names the switch values in a failure message, since the same checks run for each case.
    SCOPED_TRACE(::testing::Message() << s.video << s.banner << s.icon);
    PromoWorld world;
    world.ServeCatalogue({{.appname = "A"}});
    // All three files are present in every case, so a false flag can only be due to its switch.
    world.Cache("Apromo.mp4");
    world.Cache("Awide.jpg");
    world.Cache("Aicon.jpg");
    Build(world, s.video, s.banner, s.icon);
    ASSERT_TRUE(world.RunUntilReplyHandled());
    world.te().Frames(10);
    EXPECT_EQ(Entry(world, 0).isVideoDownloaded, s.video);
    EXPECT_EQ(Entry(world, 0).isBannerDownloaded, s.banner);
    EXPECT_EQ(Entry(world, 0).isIconDownloaded, s.icon);
    // The catalogue counts as arrived even when all three switches are off.
    EXPECT_TRUE(world.manager()->isCrossPromoDataArrived);
  }
}

TEST(MediaCache, AnEmptyCatalogueStartsAndEndsTheRoutinesSilently) {
  PromoWorld world;
  world.SetCatalogue(200, R"({"status":true,"data":[]})");
  Build(world);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  // With no entries the routines have nothing to report, so only the two lines of the reply itself
  // remain.
  EXPECT_EQ(world.LogFrom("All Data arrives sucessfully"), (Lines{"All Data arrives sucessfully", "data "}));
}

}  // namespace
