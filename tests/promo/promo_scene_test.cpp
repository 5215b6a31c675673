// The promotion objects of the app's scene: names, settings from the content, and the operations an
// editor control or the driver can call.
#include <gtest/gtest.h>

#include "promo/fh_banner_collection.hpp"
#include "promo/fh_crosspromo.hpp"
#include "promo/fh_native_banner.hpp"
#include "promo/store_link.hpp"
#include "tests/promo/promo_scene.hpp"

namespace {

using namespace FernHollowSdk;
using kribble::testing::Find;
using kribble::testing::PromoWorld;

TEST(PromoScene, PlacesTheManagerAndViewsWithTheContentsSettings) {
  PromoWorld world;
  // An empty catalogue is enough here, because the test looks only at objects and settings.
  world.ServeCatalogue({});
  auto content = kribble::testing::PromoContent(world);
  content.sdk.AndroidAppKey = "ad-key";
  content.sdk.PushAppId = "push-id";
  content.promo.CrosspromoType = "2";
  content.promo.MaxBannerLoad = 3;
  // The banner switch is turned off while the cross promotion switch keeps its default, so the two
  // checks below show that each has its own value.
  content.promo.isNativeBannerOn = false;
  kribble::testing::BuildPromoScene(world, content);

  auto* manager = FernHollowSdkManager::Instance(world.engine()).get();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->object().parent(), nullptr) << "a root object, so it can survive scene loads";
  EXPECT_EQ(manager->Settings.AndroidAppKey, "ad-key");
  EXPECT_EQ(manager->Settings.PushAppId, "push-id");
  EXPECT_EQ(manager->APIDataSettings.CrossPromoDataURL, world.server().url("/catalogue"));
  EXPECT_TRUE(manager->isCrossPromoOn);
  EXPECT_FALSE(manager->isNativeBannerOn);
  EXPECT_EQ(Find<FHCrosspromo>(world, "FHCrosspromo")->CrosspromoType, "2");
  EXPECT_EQ(Find<FHBannerCollection>(world, "FHBannerCollection")->MaxBannerLoad, 3);
  ASSERT_NE(Find<FHNativeBanner>(world, "FHNativeBanner"), nullptr);
  for (const char* name : {"ShowMoreApps", "TurnOffMoreApps"}) {
    // The full path also proves where the button sits, which a search by its bare name would not.
    auto found = world.engine().FindObject(std::string("Canvas/HomeScreen/") + name);
    ASSERT_TRUE(found.ok()) << name;
    EXPECT_NE((*found)->GetComponent<kribble::Button>(), nullptr) << name;
  }
}

TEST(PromoScene, OperationsReachTheLiveComponents) {
  PromoWorld world;
  world.ServeCatalogue({});
  auto content = kribble::testing::PromoContent(world);
  content.sdk.PrivacyPolicyUrl = "https://privacy.example/p";
  kribble::testing::BuildPromoScene(world, content);
  // The same table is used before and after the scene load below, so its entries must not stay
  // tied to the first scene's views.
  auto& ops = world.engine().operations();
  for (const char* name : {"FernHollowSdkManager.Rate", "FernHollowSdkManager.Share",
                           "FernHollowSdkManager.OnClickPrivacyButton", "FHBannerCollection.ShowMoreApps",
                           "FHBannerCollection.TurnOffMoreApps", "FHBannerCollection.StartPanel",
                           "FHBannerCollection.closePanel", "FHCrosspromo.Play"}) {
    EXPECT_TRUE(ops.Has(name)) << name;
  }
  // OnClickEvent needs the index of an entry, so it is registered as taking a number, unlike the
  // names in the loop above.
  EXPECT_TRUE(ops.TakesInt("FHBannerCollection.OnClickEvent"));
  ASSERT_TRUE(ops.Invoke("FernHollowSdkManager.Rate", std::nullopt).ok());
  ASSERT_TRUE(ops.Invoke("FernHollowSdkManager.OnClickPrivacyButton", std::nullopt).ok());
  ASSERT_TRUE(ops.Invoke("FHBannerCollection.OnClickEvent", 4).ok()) << "no entry yet: a warning, no crash";
  // The whole list is compared, so it also shows that each link was opened once, in the order of
  // the calls, and that the click on the absent entry 4 opened nothing.
  EXPECT_EQ(world.openedUrls(), (std::vector<std::string>{std::string(PromoWorld::kStoreHost) +
                                                              "/store/apps/details?id=com.kribble.app",
                                                          "https://privacy.example/p"}));

  // After a scene load the table reaches the new views and the surviving manager.
  world.engine().LoadScene();
  // Lets the new scene run a frame before an operation is sent to its views.
  world.te().Frames(1);
  ASSERT_TRUE(ops.Invoke("FHBannerCollection.TurnOffMoreApps", std::nullopt).ok());
  auto list = world.engine().FindObject("MoreAppsList");
  ASSERT_TRUE(list.ok()) << list.error();
  // The list is expected to be active after TurnOffMoreApps, whatever that name suggests.
  EXPECT_TRUE((*list)->activeInHierarchy());
}

// Covers two separate steps: FormatLink puts the id into the pattern unchanged, and
// PercentEncodeQueryValue makes an id fit for a query.
TEST(StoreLink, FormatsPatternsAndEncodesCatalogueIds) {
  EXPECT_EQ(FormatLink(PlayStoreUrlPattern("https://s"), "com.a.b"), "https://s/store/apps/details?id=com.a.b");
  EXPECT_EQ(FormatLink(AppStoreUrlPattern("https://i"), "123"), "https://i/app/apple-store/id123");
  // An empty id is not an error; the link just ends after the equals sign.
  EXPECT_EQ(FormatLink(PlayStoreUrlPattern("https://s"), ""), "https://s/store/apps/details?id=");
  // Letters, digits, dot, underscore, hyphen and tilde stay as they are. An ampersand must be
  // encoded or it would start another parameter. A percent sign is encoded too, so %41 becomes
  // %2541 and is not taken as already encoded. Text beyond ASCII is encoded byte by byte, two
  // bytes giving two groups.
  const std::pair<const char*, const char*> cases[] = {
      {"com.fern_hollow.app-2~x", "com.fern_hollow.app-2~x"},
      {"a&b=c", "a%26b%3Dc"},
      {"a b/#?", "a%20b%2F%23%3F"},
      {"%41", "%2541"},
      {"\xC3\xA9", "%C3%A9"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PercentEncodeQueryValue(in), out) << in;
}

}  // namespace
