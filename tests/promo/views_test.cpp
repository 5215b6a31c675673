// The three promotion views in the scene the app builds: what they select, show and open, and that
// each button carries its handler once however often a view is set up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <iterator>
#include <set>

#include "engine/core/background_task.hpp"
#include "engine/gfx/decoded_image.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "promo/fh_banner_collection.hpp"
#include "promo/fh_banner_details.hpp"
#include "promo/fh_crosspromo.hpp"
#include "promo/fh_native_banner.hpp"
#include "tests/promo/promo_scene.hpp"
#include "tests/support/gate.hpp"

namespace {

using namespace FernHollowSdk;
using kribble::testing::CacheAsset;
using kribble::testing::CatalogueEntry;
using kribble::testing::Find;
using kribble::testing::PromoWorld;
using Lines = std::vector<std::string>;

// The object must exist, since a reference cannot stand for a missing one; call this after the
// scene has been built.
kribble::SceneObject& Object(PromoWorld& world, const char* name) {
  auto found = world.engine().FindObject(name);
  EXPECT_TRUE(found.ok()) << name;
  return **found;
}

bool Active(PromoWorld& world, const char* name) { return Object(world, name).activeInHierarchy(); }

// Goes through the button component, so the listeners that the view registered decide what
// happens; the named object must carry a Button.
void Click(PromoWorld& world, const char* name) { Object(world, name).GetComponent<kribble::Button>()->Click(); }

FernHollowSdkManager& Manager(PromoWorld& world) { return *world.manager(); }

// The id is inserted as it stands, so a test whose id has special characters passes it already
// percent-encoded.
std::string StoreLink(const std::string& id) {
  return std::string(PromoWorld::kStoreHost) + "/store/apps/details?id=" + id;
}

// Turns a view off and on again: a new selection each time.
void Reenable(kribble::Behaviour& view) {
  // Off comes first so that the enable is a real change of state; the tests rely on it to run the
  // view's set-up once more.
  view.SetEnabled(false);
  view.SetEnabled(true);
}

TEST(FHCrosspromo, ShowsOnlyCachedVideosOfItsTypeAndAlternatesBetweenThem) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A", .appvideotype = "1"},
                        {.appname = "B", .appvideotype = "2"},
                        {.appname = "C", .appvideotype = "1"},
                        {.appname = "D", .appvideotype = "1"}});
  // B gets a file as well, so that only its type 2 can keep it out of a panel that wants type 1.
  for (const char* app : {"A", "B", "C"}) CacheAsset(world, "moss_racer.mp4", std::string(app) + "promo.mp4");
  // D's file is on disk but only after the cache has passed it, so D stays unflagged.
  auto content = PromoContent(world);
  content.promo.isNativeBannerOn = content.promo.isNativeBannerCollectionOn = false;
  // Served so that the request for D's file is answered; whether that download ends before or
  // after the reply is handled does not matter, see the flag below.
  world.SetMedium("Dpromo.mp4", "not a video");
  kribble::testing::BuildPromoScene(world, content);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  auto* panel = Find<FHCrosspromo>(world, "FHCrosspromo");
  ASSERT_NE(panel, nullptr);

  // Cleared by hand because D's download may or may not have finished by now. No frame runs after
  // this, so nothing sets the flag again while the selections are made.
  Manager(world).crossPromoAssetsRoot.data[3]->isVideoDownloaded = false;
  std::vector<int> shown;
  for (int i = 0; i < 12; ++i) shown.push_back(panel->GiveMeCrossPromoVideoIndex());
  // The indices are catalogue positions: A is 0, B is 1, C is 2 and D is 3. The two candidates
  // must therefore give 0, 2, 0, 2 and so on, or the same starting with 2.
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(shown[i] == 0 || shown[i] == 2) << "type 1, cached: A or C, got " << shown[i];
    if (i) {
      EXPECT_NE(shown[i], shown[i - 1]) << "two candidates alternate";
    }
  }

  // With one candidate left, the selection returns it again instead of looping.
  Manager(world).crossPromoAssetsRoot.data[0]->isVideoDownloaded = false;
  // Two calls, because the last of the twelve may have been 0. The second call surely starts with
  // 2 as the last choice, so it is the one that proves a repeat is allowed.
  EXPECT_EQ(panel->GiveMeCrossPromoVideoIndex(), 2);
  EXPECT_EQ(panel->GiveMeCrossPromoVideoIndex(), 2);
  Manager(world).crossPromoAssetsRoot.data[2]->isVideoDownloaded = false;
  EXPECT_EQ(panel->GiveMeCrossPromoVideoIndex(), -1);
  // The -1 is only returned and not stored, so the field still names the entry chosen before.
  EXPECT_EQ(panel->CurrentVideoIndex, 2) << "no candidate leaves the last choice";
}

TEST(FHCrosspromo, AnEntryWithoutAVideoTypeIsNotOfTheEmptyType) {
  PromoWorld world;
  // Written by hand because a CatalogueEntry always holds some string as its video type and cannot
  // express a missing key.
  world.SetCatalogue(200, R"({"data":[{"appname":"A","appvideoname":"promo"},)"
                          R"({"appname":"B","appvideoname":"promo","appvideotype":""}]})");
  world.Cache("Apromo.mp4");
  world.Cache("Bpromo.mp4");
  auto content = PromoContent(world);
  content.promo.CrosspromoType = "";
  content.promo.isNativeBannerOn = content.promo.isNativeBannerCollectionOn = false;
  kribble::testing::BuildPromoScene(world, content);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  auto* panel = Find<FHCrosspromo>(world, "FHCrosspromo");
  ASSERT_NE(panel, nullptr);
  // Makes sure that A's video counts as cached; otherwise A could be passed over for want of a
  // file and the test would say nothing about its type.
  ASSERT_TRUE(Manager(world).crossPromoAssetsRoot.data[0]->isVideoDownloaded);
  EXPECT_EQ(panel->CurrentVideoIndex, 1);
  // Asked repeatedly, since a single answer of 1 could also come from a selection that merely
  // happened to try B first.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(panel->GiveMeCrossPromoVideoIndex(), 1) << "A has no type at all";
}

TEST(FHCrosspromo, EnabledBeforeTheCatalogueItWaitsThenLoadsPlaysAndOpensTheStoreOncePerClick) {
  PromoWorld world;
  // The id holds a space, an ampersand and an equals sign, which must reach the store link as %20,
  // %26 and %3D. The space in the name stays as it is in the cached file's name, which is the app
  // name, the video name and ".mp4".
  world.ServeCatalogue({{.appname = "Moss Racer", .appstoreid = "com.fh.moss racer&x=1"}});
  CacheAsset(world, "moss_racer.mp4", "Moss Racerpromo.mp4");
  auto content = PromoContent(world);
  kribble::testing::BuildPromoScene(world, content);
  // The panel is enabled while the scene is built, before a reply has been handled. It may log
  // that, but its set-up has to wait for the catalogue.
  EXPECT_TRUE(world.te().log().Contains("on enable called"));
  EXPECT_FALSE(world.te().log().Contains("SetUpCrosspromo"));
  EXPECT_FALSE(Active(world, "CrosspromoContainer"));

  ASSERT_TRUE(world.RunUntilReplyHandled());
  const std::string path = world.dataDir() + "/Moss Racerpromo.mp4";
  EXPECT_TRUE(world.te().log().Contains("SetUpCrosspromo"));
  EXPECT_TRUE(world.te().log().Contains("Load video" + path));
  EXPECT_TRUE(Active(world, "CrosspromoContainer")) << "loading: the frame shows with the name";
  EXPECT_FALSE(Active(world, "CrosspromoVideo"));
  EXPECT_EQ(Object(world, "CrosspromoTitle").GetComponent<kribble::Text>()->text(), "Moss Racer");

  // Preparing the video takes further frames after the reply. Only this line marks the change from
  // the loading frame to the playing picture.
  ASSERT_TRUE(world.RunUntilLogged("Video Prepared"));
  auto* panel = Find<FHCrosspromo>(world, "FHCrosspromo");
  EXPECT_TRUE(Active(world, "CrosspromoVideo"));
  ASSERT_TRUE(panel->_videoPlayer);
  EXPECT_TRUE(panel->_videoPlayer->isPlaying());
  EXPECT_EQ(Object(world, "CrosspromoVideo").GetComponent<kribble::RawImage>()->texture(), panel->_renderTexture);

  // A second set-up: the buttons and the player still carry one handler each.
  Reenable(*panel);
  // The condition reads the player through the panel on each check, so it also holds if the second
  // set-up puts another player in place.
  ASSERT_TRUE(world.te().RunUntil([&] { return panel->_videoPlayer->isPlaying(); }));
  // A count of 2 would mean that a set-up adds its handlers without taking off the earlier ones,
  // and each event would then be handled twice.
  EXPECT_EQ(panel->_videoPlayer->prepareCompletedCount(), 1u);
  EXPECT_EQ(panel->_videoPlayer->errorReceivedCount(), 1u);
  // Two different buttons, one click each, so exactly two links are expected. A handler registered
  // twice would show up as a third or fourth.
  Click(world, "CrosspromoContainer");
  Click(world, "CrosspromoPlayButton");
  EXPECT_EQ(world.openedUrls(), (Lines{StoreLink("com.fh.moss%20racer%26x%3D1"), StoreLink("com.fh.moss%20racer%26x%3D1")}));
}

TEST(FHCrosspromo, AFileThatDoesNotPlayLeavesThePanelLoading) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "Broken"}});
  world.Cache("Brokenpromo.mp4", "these bytes are no video");
  auto content = PromoContent(world);
  kribble::testing::BuildPromoScene(world, content);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  // The text has to match the logged line as it is spelled, trailing space included.
  ASSERT_TRUE(world.RunUntilLogged("Error recieved "));
  // A few more frames give a late change the chance to appear before the checks that nothing has
  // changed.
  world.te().Frames(5);
  EXPECT_TRUE(Active(world, "CrosspromoContainer"));
  EXPECT_FALSE(Active(world, "CrosspromoVideo"));
  EXPECT_FALSE(world.te().log().Contains("Video Prepared"));
}

TEST(FHNativeBanner, ShowsADecodedCachedBannerAlternatingAndOpensOnePagePerClick) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A", .appstoreid = "com.a"},
                        {.appname = "B", .appstoreid = "com.b"},
                        {.appname = "C", .appstoreid = "com.c"}});
  CacheAsset(world, "cloud_farm_banner.jpg", "Awide.jpg");
  CacheAsset(world, "tiny_forge_banner.jpg", "Cwide.jpg");
  CacheAsset(world, "tiny_forge_icon.jpg", "Bicon.jpg");  // B has an icon, no banner
  // B has its icon and its video on the device but no banner, and the world answers the banner
  // request with 404. A view that looked at the wrong flag would pick B.
  world.Cache("Bpromo.mp4");
  auto content = PromoContent(world);
  kribble::testing::BuildPromoScene(world, content);
  EXPECT_FALSE(Active(world, "NativeBannerContainer"));
  ASSERT_TRUE(world.RunUntilReplyHandled());

  auto* banner = Find<FHNativeBanner>(world, "FHNativeBanner");
  ASSERT_NE(banner, nullptr);
  // At the event only A is flagged: C follows once B's banner download has failed.
  const int first = banner->CurrentBannerIndex;
  ASSERT_EQ(first, 0);
  const std::string path = world.dataDir() + "/Awide.jpg";
  // The log is cut at the first set-up line, so entry 0 is that line and entry 1 is what the view
  // logged straight after it.
  Lines lines = world.LogFrom("SetUpNativeBanner");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], path) << "the bare path, before decoding";
  EXPECT_TRUE(Active(world, "NativeBannerContainer"));
  EXPECT_TRUE(Active(world, "NativeBannerPicture"));
  // The pointer is kept over the following frames on purpose: the decoded picture has to arrive in
  // this same texture object, not in a new one.
  auto texture = Object(world, "NativeBannerPicture").GetComponent<kribble::RawImage>()->texture();
  ASSERT_NE(texture, nullptr);
  // Decoded on the worker: the picture's own size replaces the 2 x 2 a few frames later.
  EXPECT_EQ(texture->width(), 2);
  ASSERT_TRUE(world.te().RunUntil([&] { return texture->width() != 2; }));
  EXPECT_EQ(texture->width(), 600);
  EXPECT_EQ(texture->height(), 200);
  EXPECT_EQ(texture->wrap(), kribble::WrapMode::Repeat);
  EXPECT_EQ(texture->filter(), kribble::FilterMode::Bilinear);

  // Without this wait A could still be the only candidate, and a set-up would rightly show it
  // again, which the alternation check below would report as a failure.
  ASSERT_TRUE(world.te().RunUntil([&world] { return Manager(world).crossPromoAssetsRoot.data[2]->isBannerDownloaded; }));
  // The selection made at the reply counts as the first, so the seven entries should read 0, 2, 0,
  // 2, 0, 2, 0.
  std::vector<int> shown{first};
  for (int i = 0; i < 6; ++i) {
    Reenable(*banner);
    shown.push_back(banner->CurrentBannerIndex);
    EXPECT_NE(shown.back(), shown[shown.size() - 2]);
    EXPECT_NE(shown.back(), 1) << "B has no cached banner";
  }
  // The view has been set up seven times by now, yet each of the two buttons must still open a
  // single page.
  Click(world, "NativeBannerContainer");
  Click(world, "NativeBannerPlayButton");
  const std::string id = shown.back() == 0 ? "com.a" : "com.c";
  EXPECT_EQ(world.openedUrls(), (Lines{StoreLink(id), StoreLink(id)}));
}

TEST(FHNativeBanner, NoCachedBannerKeepsItHidden) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}});
  auto content = PromoContent(world);
  content.promo.isNativeBannerOn = false;
  // The picture does lie in the data directory. It is the banner switch, turned off above, that
  // leaves the view with nothing to show.
  world.Cache("Awide.jpg");
  kribble::testing::BuildPromoScene(world, content);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  EXPECT_TRUE(world.te().log().Contains("No Banner Prepared"));
  EXPECT_FALSE(Active(world, "NativeBannerContainer"));
}

// Start fills the cache and the catalogue and then builds the scene; a test that needs its own
// catalogue serves it and calls BuildScene itself. `list` is null until then and points to a
// component that belongs to the scene.
class MoreAppsList : public ::testing::Test {
 protected:
  // The uncached entries take the odd places at the front. Start(3, 2) makes five: 0, 2 and 4 are
  // cached, the last because 4 >= 2 * 2, while 1 and 3 are not. With no uncached entries each one
  // is cached, and Start(0) serves an empty catalogue.
  void Start(int cachedIcons, int uncachedBetween = 0) {
    std::vector<CatalogueEntry> entries;
    for (int i = 0; i < cachedIcons + uncachedBetween; ++i) {
      const std::string name = "App" + std::to_string(i);
      entries.push_back({.appname = name, .appstoreid = "com.app" + std::to_string(i),
                         .appdescription = "About " + name, .appdownloads = std::to_string(i) + "K+"});
      // Every other entry up to uncachedBetween has no icon on the device.
      const bool cached = i >= 2 * uncachedBetween || i % 2 == 0;
      if (cached) CacheAsset(world, "pebble_miner_icon.jpg", name + "icon.jpg");
    }
    world.ServeCatalogue(entries);
    BuildScene();
  }

  void BuildScene() {
    auto content = kribble::testing::PromoContent(world);
    content.promo.isCrossPromoOn = content.promo.isNativeBannerOn = false;
    kribble::testing::BuildPromoScene(world, content);
    list = Find<FHBannerCollection>(world, "FHBannerCollection");
    // A failed ASSERT leaves only this method, and gtest allows it only in functions that return
    // void, which is why `list` is a member and not a return value.
    ASSERT_NE(list, nullptr);
  }

  // Counts from 1 because child 0 is the list's header, not an entry. Entries already marked
  // destroyed are passed over, as a rebuild can leave them among the children for a while.
  std::vector<kribble::SceneObject*> Entries() {
    std::vector<kribble::SceneObject*> out;
    kribble::SceneObject& parent = Object(world, "MoreAppsList");
    for (size_t i = 1; i < parent.childCount(); ++i) {
      if (!parent.child(i).isDestroyed()) out.push_back(&parent.child(i));
    }
    return out;
  }

  PromoWorld world;
  FHBannerCollection* list = nullptr;
};

TEST_F(MoreAppsList, BuildsAtMostMaxBannerLoadEntriesInCatalogueOrder) {
  Start(7);
  list->ShowMoreApps();
  EXPECT_FALSE(Active(world, "MoreAppsList")) << "nothing to show before the catalogue";
  ASSERT_TRUE(world.RunUntilReplyHandled());
  EXPECT_TRUE(list->isDataLaoded);
  // The limit applies to the entries that are built: all seven assets are kept as candidates, five
  // become objects.
  EXPECT_EQ(list->_currentCrossPromoAsset.size(), 7u);
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 5u);
  // The icons are decoded on the worker; once the last has come, all have.
  ASSERT_TRUE(world.te().RunUntil([&] {
    // The null checks let the wait go on polling while a part is not there yet. Width 2 is the
    // placeholder texture that stands until the decoded icon arrives.
    auto* last = entries.back()->GetComponent<FHBannerDetails>();
    return last && last->image->texture() && last->image->texture()->width() != 2;
  }));
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* details = entries[i]->GetComponent<FHBannerDetails>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->gameNameText->text(), "App" + std::to_string(i));
    EXPECT_EQ(details->gameDescriptionText->text(), "About App" + std::to_string(i));
    EXPECT_EQ(details->gameDownloadsText->text(), std::to_string(i) + "K+");
    ASSERT_NE(details->image->texture(), nullptr);
    EXPECT_EQ(details->image->texture()->width(), 256);
    // One listener per button: each entry is an object of its own and must not gather handlers
    // from its neighbours.
    EXPECT_EQ(details->PlayButton->listenerCount(), 1u);
    EXPECT_EQ(details->BannerButton->listenerCount(), 1u);
  }
  EXPECT_FALSE(Active(world, "MoreAppsList")) << "a rebuild leaves the list hidden";
}

TEST_F(MoreAppsList, SkipsEntriesWithoutIconsAndClicksOpenTheShownEntry) {
  Start(3, 2);  // App0 cached, App1 not, App2 cached, App3 not, App4 cached
  ASSERT_TRUE(world.RunUntilReplyHandled());
  // The icons are handled in catalogue order, so App1's failed download has to end before App2's
  // cached icon is noticed.
  EXPECT_EQ(Entries().size(), 1u) << "at the event only the leading cached entry is flagged";
  // App4 is the last in that order; once it is flagged, App2 has been flagged too.
  ASSERT_TRUE(world.te().RunUntil([this] { return Manager(world).crossPromoAssetsRoot.data[4]->isIconDownloaded; }));
  Reenable(*list);
  world.te().Frames(1);
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  // List position and catalogue index differ here: the third entry is position 2 but catalogue
  // index 4. A handler that took the position for the index would open com.app2 instead of
  // com.app4.
  auto* third = entries[2]->GetComponent<FHBannerDetails>();
  EXPECT_EQ(third->gameNameText->text(), "App4");
  third->PlayButton->Click();
  third->BannerButton->Click();
  EXPECT_EQ(world.openedUrls(), (Lines{StoreLink("com.app4"), StoreLink("com.app4")}));
}

TEST_F(MoreAppsList, ShowMoreAppsNeedsData_TurnOffMoreAppsShowsAnyway) {
  Start(0);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  EXPECT_FALSE(list->isDataLaoded);
  // With an empty catalogue no data was loaded, and this button then does nothing.
  Click(world, "ShowMoreApps");
  EXPECT_FALSE(Active(world, "MoreAppsList"));
  // Whatever the name suggests, this button shows the list, and it does so without asking for
  // data.
  Click(world, "TurnOffMoreApps");
  EXPECT_TRUE(Active(world, "MoreAppsList"));
  kribble::SceneObject& home = Object(world, "HomeScreen");
  // Being the last child is what counts as in front, so the object has to move behind its siblings
  // when it is shown.
  EXPECT_EQ(&home.child(home.childCount() - 1), &Object(world, "MoreAppsList")) << "shown in front";
}

TEST_F(MoreAppsList, ARebuildKeepsTheFirstChildAndReplacesTheEntries) {
  Start(2);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  // Shown first, so that the last check of the test proves that the rebuild hides the list and not
  // merely that it was never visible.
  Click(world, "ShowMoreApps");
  EXPECT_TRUE(Active(world, "MoreAppsList"));
  const auto old = Entries();
  // The old entries serve as addresses only: they are compared with the new ones and never
  // followed, since their objects are gone after the rebuild.
  std::set<kribble::SceneObject*> before(old.begin(), old.end());
  Reenable(*list);
  world.te().Frames(1);
  kribble::SceneObject& parent = Object(world, "MoreAppsList");
  // The header and two entries. The frame above was needed for the destroyed ones to leave the
  // parent.
  ASSERT_EQ(parent.childCount(), 3u);
  EXPECT_EQ(parent.child(0).name(), "MoreAppsHeader");
  for (auto* e : Entries()) EXPECT_EQ(before.count(e), 0u) << "new entry objects";
  EXPECT_FALSE(Active(world, "MoreAppsList"));
}

TEST_F(MoreAppsList, OnAFirstLaunchEachIconCachedWhileTheListIsEnabledJoinsItInPlace) {
  // Nothing cached: the icons arrive one by one after the catalogue, App1's first.
  std::ifstream icon(std::string(KRIBBLE_SOURCE_DIR) + "/assets/promo/pebble_miner_icon.jpg", std::ios::binary);
  const std::string iconBytes((std::istreambuf_iterator<char>(icon)), std::istreambuf_iterator<char>());
  // Only App1 has an icon on the service; the requests for App0 and App2 are answered 404, so
  // those two stay unflagged.
  world.SetMedium("App1icon.jpg", iconBytes);
  world.ServeCatalogue({{.appname = "App0", .appstoreid = "com.app0"}, {.appname = "App1", .appstoreid = "com.app1"},
                        {.appname = "App2", .appstoreid = "com.app2"}});
  BuildScene();
  ASSERT_TRUE(world.RunUntilReplyHandled());
  EXPECT_FALSE(list->isDataLaoded);
  // The other button would do nothing here, as no icon and therefore no data has arrived yet.
  Click(world, "TurnOffMoreApps");
  ASSERT_TRUE(Active(world, "MoreAppsList"));

  ASSERT_TRUE(world.te().RunUntil([&] { return Manager(world).crossPromoAssetsRoot.data[1]->isIconDownloaded; }));
  // The flag is set by the download, but the list needs a frame of its own to notice it and add
  // the entry.
  world.te().Frames(1);
  EXPECT_TRUE(list->isDataLaoded);
  EXPECT_TRUE(Active(world, "MoreAppsList")) << "a shown list stays shown";
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->GetComponent<FHBannerDetails>()->gameNameText->text(), "App1");

  // An icon flagged for an earlier entry later still stands first; the click positions follow.
  CacheAsset(world, "pebble_miner_icon.jpg", "App0icon.jpg");
  // Setting the flag by hand, with the file already in place, plays the part of a download that
  // ends late. App0 has the lower catalogue index, so it must be inserted before App1 and not
  // appended.
  Manager(world).crossPromoAssetsRoot.data[0]->isIconDownloaded = true;
  world.te().Frames(1);
  entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->GetComponent<FHBannerDetails>()->gameNameText->text(), "App0");
  EXPECT_EQ(entries[1]->GetComponent<FHBannerDetails>()->gameNameText->text(), "App1");
  // App1 has moved from position 0 to position 1. A click handler still bound to the old position
  // would open App0's page.
  entries[1]->GetComponent<FHBannerDetails>()->PlayButton->Click();
  EXPECT_EQ(world.openedUrls(), (Lines{StoreLink("com.app1")}));
  EXPECT_TRUE(Active(world, "MoreAppsList"));

  // The Part's rebuild is unchanged: enabled again, the list is rebuilt and hidden.
  Reenable(*list);
  world.te().Frames(1);
  EXPECT_EQ(Entries().size(), 2u);
  EXPECT_FALSE(Active(world, "MoreAppsList"));
}

// The bytes serve both as the medium the world offers and as the expected content of the stored
// file. Binary mode keeps them unchanged on each platform; an asset that cannot be opened gives an
// empty string and no error.
std::string AssetBytes(const std::string& asset) {
  std::ifstream in(std::string(KRIBBLE_SOURCE_DIR) + "/assets/promo/" + asset, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CachedMedia, ABrokenCachedPictureIsDeletedAndFetchedAgainOncePerLaunch) {
  struct Case {
    const char* name;
    bool banner;  // else the more-apps list's icon
    std::string file;
    std::string asset;
    // What an earlier launch left.
    std::string cached;
    const char* why;
  };
  // The first 64 bytes alone are a file with content that still fails to decode, so this case
  // takes the other path than the empty icon does.
  const std::string bannerBytes = AssetBytes("cloud_farm_banner.jpg");
  const std::vector<Case> cases = {
      {"a truncated banner", true, "Awide.jpg", "cloud_farm_banner.jpg", bannerBytes.substr(0, 64), "it does not decode"},
      {"an empty icon", false, "Aicon.jpg", "pebble_miner_icon.jpg", "", "it is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromoWorld world;
    world.ServeCatalogue({{.appname = "A"}});
    // Written before the scene is built, so the cache routine finds the file and takes it for a
    // finished download. Only the view that tries to show it finds out that it is broken.
    world.Cache(c.file, c.cached);
    const std::string fresh = AssetBytes(c.asset);
    world.SetMedium(c.file, fresh);
    auto content = PromoContent(world);
    content.promo.isCrossPromoOn = false;
    // Each case turns on just the view it is about, so the other kind of picture cannot add
    // requests or log lines.
    content.promo.isNativeBannerOn = c.banner;
    content.promo.isNativeBannerCollectionOn = !c.banner;
    kribble::testing::BuildPromoScene(world, content);
    ASSERT_TRUE(world.RunUntilReplyHandled());
    const std::string path = world.dataDir() + "/" + c.file;
    const std::string kind = c.banner ? "banner " : "icon ";
    // This line has to come before the file is read back: until the new download is stored, the
    // path holds the broken file or none.
    ASSERT_TRUE(world.RunUntilLogged("fetched the " + kind + path + " again"));
    EXPECT_TRUE(world.te().log().Contains("the cached " + kind + path + " is broken (" + c.why +
                                          "), so it is fetched again"));
    // Exactly one: the cache routine made no request for a file it found on disk, so the only one
    // comes from the repair.
    EXPECT_EQ(world.mediaRequests(c.file), 1);
    std::ifstream stored(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>()), fresh);
    // The cache routine's lines are those of a cached medium, once.
    const Lines texts = world.te().log().Texts();
    // The routine logs the same "Banner is" wording for icons, so one text serves both cases.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Banner is available " + path), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("Banner is downloading")), 0);

    // The next look decodes the fresh copy.
    auto* banner = Find<FHNativeBanner>(world, "FHNativeBanner");
    auto* list = Find<FHBannerCollection>(world, "FHBannerCollection");
    ASSERT_TRUE(banner && list);
    // The banner has one fixed picture object, whereas the list makes new entries. Its last child
    // is the newest, even if an old entry is still waiting to be removed; fewer than two children
    // means that only the header is there.
    auto shownTexture = [&]() -> std::shared_ptr<kribble::Texture> {
      if (c.banner) return Object(world, "NativeBannerPicture").GetComponent<kribble::RawImage>()->texture();
      kribble::SceneObject& parent = Object(world, "MoreAppsList");
      if (parent.childCount() < 2) return nullptr;
      return parent.child(parent.childCount() - 1).GetComponent<FHBannerDetails>()->image->texture();
    };
    // The cast gives both branches the common base; two unrelated view types would have no type
    // for the conditional to yield.
    kribble::Behaviour& view = c.banner ? static_cast<kribble::Behaviour&>(*banner) : *list;
    Reenable(view);
    auto texture = shownTexture();
    ASSERT_NE(texture, nullptr);
    // The expected size comes from decoding the same bytes here, so the check does not depend on
    // the measurements of either asset.
    auto decoded = kribble::DecodePicture(std::span(reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size()));
    ASSERT_TRUE(decoded.ok());
    ASSERT_TRUE(world.te().RunUntil([&] { return texture->width() == decoded->width; }));
    EXPECT_EQ(texture->height(), decoded->height);

    // Broken again in the same launch: it is left as it is and not fetched a third time.
    world.Cache(c.file, c.cached);
    Reenable(view);
    ASSERT_TRUE(world.RunUntilLogged("the cached " + kind + path + " is broken again (" + c.why +
                                     "); it is not fetched again in this launch"));
    world.te().Frames(5);
    EXPECT_EQ(world.mediaRequests(c.file), 1);
    // Unlike the first time, the file is not removed, because nothing would replace it.
    EXPECT_TRUE(std::filesystem::exists(path));
  }
}

// The broken file is removed on the disk lane: frames go on while the lane is busy, and the fetch
// starts once the file is gone.
TEST(CachedMedia, ABrokenMediumIsRemovedOnTheDiskLaneWhileFramesGoOn) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}});
  // A picture that decodes, so that only the call below finds it broken.
  const std::string old = AssetBytes("pebble_miner_icon.jpg");
  world.Cache("Awide.jpg", old);
  const std::string fresh = AssetBytes("cloud_farm_banner.jpg");
  world.SetMedium("Awide.jpg", fresh);
  auto content = PromoContent(world);
  content.promo.isCrossPromoOn = content.promo.isNativeBannerCollectionOn = false;
  kribble::testing::BuildPromoScene(world, content);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  const std::string path = world.dataDir() + "/Awide.jpg";
  // The cache routine must be done with the file first, so that the request count and the file
  // content below depend on the repair alone.
  ASSERT_TRUE(world.RunUntilLogged("Banner is available " + path));
  kribble::testing::Gate disk;
  // This task occupies the disk lane until the gate opens, so a removal queued after it has to
  // wait. The lambda refers to the gate, which must therefore outlive the task. Up to Open() there
  // are only EXPECTs, as a failed ASSERT would leave the test before that call.
  auto held = kribble::RunInBackground(world.engine(), kribble::BackgroundLane::Disk, [&disk] { return disk.Wait(); });
  // Called directly with a reason of the test's own: the view can decode this picture and would
  // not report it.
  world.manager()->RefetchBrokenMedium(MediaKind::Banner, *world.manager()->crossPromoAssetsRoot.data.at(0),
                                       "it does not decode");
  // These frames must run through although the lane is held. A removal done on the frame thread
  // would show here as a missing file, a log line or a request.
  world.te().Frames(5);
  EXPECT_FALSE(world.te().log().Contains("so it is fetched again"));
  std::ifstream kept(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), old);
  EXPECT_EQ(world.mediaRequests("Awide.jpg"), 0);
  // From here the order is fixed: the held task ends, the old file is removed, and only then is
  // the fresh one requested.
  disk.Open();
  ASSERT_TRUE(world.RunUntilLogged("fetched the banner " + path + " again"));
  EXPECT_TRUE(world.te().log().Contains("the cached banner " + path +
                                        " is broken (it does not decode), so it is fetched again"));
  std::ifstream stored(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>()), fresh);
  EXPECT_EQ(world.mediaRequests("Awide.jpg"), 1);
}

TEST(CachedMedia, AnEmptyCachedVideoIsFetchedAgainAndTheFreshCopyPlays) {
  PromoWorld world;
  world.ServeCatalogue({{.appname = "A"}});
  world.Cache("Apromo.mp4", "");
  world.SetMedium("Apromo.mp4", AssetBytes("moss_racer.mp4"));
  auto content = PromoContent(world);
  content.promo.isNativeBannerOn = content.promo.isNativeBannerCollectionOn = false;
  kribble::testing::BuildPromoScene(world, content);
  ASSERT_TRUE(world.RunUntilReplyHandled());
  const std::string path = world.dataDir() + "/Apromo.mp4";
  ASSERT_TRUE(world.RunUntilLogged("fetched the video " + path + " again"));
  // Compares the whole rest of the log, so it also proves the order of the three lines and that
  // nothing was logged between them.
  EXPECT_EQ(world.LogFrom("Error recieved "),
            (Lines{"Error recieved ", "the cached video " + path + " is broken (it is empty), so it is fetched again",
                   "fetched the video " + path + " again"}));
  // The fresh copy is not played by itself; the panel picks it up at its next enable, which
  // follows here.
  EXPECT_FALSE(world.te().log().Contains("Video Prepared"));
  Reenable(*Find<FHCrosspromo>(world, "FHCrosspromo"));
  ASSERT_TRUE(world.RunUntilLogged("Video Prepared"));
  // Playing the fresh copy needs no further request.
  EXPECT_EQ(world.mediaRequests("Apromo.mp4"), 1);
}

TEST(FHBringtoFront, MovesItsObjectLastWheneverEnabled) {
  PromoWorld world;
  world.ServeCatalogue({});
  auto content = kribble::testing::PromoContent(world);
  kribble::testing::BuildPromoScene(world, content);
  kribble::SceneObject& home = Object(world, "HomeScreen");
  kribble::SceneObject& list = Object(world, "MoreAppsList");
  // Two rounds, so that a move made only at the first enable would not pass.
  for (int round = 0; round < 2; ++round) {
    // A new child goes to the end and pushes the list off the last place. The EXPECT_NE below
    // confirms this, since otherwise the final check would hold without a move.
    world.engine().CreateObject("Later" + std::to_string(round), &home);
    list.SetActive(false);
    EXPECT_NE(&home.child(home.childCount() - 1), &list);
    list.SetActive(true);
    EXPECT_EQ(&home.child(home.childCount() - 1), &list);
  }
}

}  // namespace
