/*
 * Prepares promotion scenes for tests. PromoContent makes settings that point at the world's
 * server, the test may change them, and BuildPromoScene then places the promotion objects on a
 * small canvas. CacheAsset puts a real medium into the same world's data directory.
 */
#include "tests/promo/promo_scene.hpp"

#include <filesystem>

namespace kribble::testing {

Content PromoContent(PromoWorld& world) {
  Content content;
  content.sdk.AndroidGameId = "42";
  content.sdk.AndroidBundleId = "com.kribble.app";
  content.sdk.iOSAppBundleId = "123456";
  content.CrossPromoDataURL = world.server().url("/catalogue");
  content.store.android = PromoWorld::kStoreHost;
  content.store.ios = "https://apps.example";
  return content;
}

void BuildPromoScene(PromoWorld& world, const Content& content) {
  world.te().Build([&content](Engine& engine) {
    AppSceneAnchors anchors;
    anchors.canvas = &engine.CreateObject("Canvas");
    anchors.homeScreen = &engine.CreateObject("HomeScreen", anchors.canvas);
    engine.CreateObject("ModePicture", anchors.homeScreen);
    BuildPromoObjects(engine, content, anchors);
  });
}

// An existing file of that cache name is replaced. A missing asset makes copy_file throw, which
// fails the test at once.
void CacheAsset(PromoWorld& world, const std::string& asset, const std::string& cacheName) {
  std::filesystem::copy_file(std::string(KRIBBLE_SOURCE_DIR) + "/assets/promo/" + asset,
                             world.dataDir() + "/" + cacheName, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace kribble::testing
