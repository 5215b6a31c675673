/*
 * Holds the shared steps of the promotion views that do not depend on the view's type: loading
 * pictures, picking an entry, wiring buttons and opening the store page. The manager is looked up
 * at each use and may be null. The last pick and the wired buttons are remembered between calls,
 * so a view can be set up again whenever data arrives.
 */
#include "promo/promo_view.hpp"

#include <vector>

#include "promo/cached_picture.hpp"
#include "promo/open_url.hpp"
#include "promo/pick_candidate.hpp"
#include "promo/store_link.hpp"

namespace FernHollowSdk {

std::string PromoView::PlayStoreUrl() const { return PlayStoreUrlPattern(PlayStoreHost); }

std::shared_ptr<kribble::Texture> PromoView::GetTexture(const std::string& path) {
  return GetTexture(path, MediaKind::Banner, nullptr);
}

std::shared_ptr<kribble::Texture> PromoView::GetTexture(const std::string& path, MediaKind kind,
                                                        std::shared_ptr<FHCrossPromoAsset> entry) {
  OnBrokenPicture onBroken;
  if (entry) {
    // The callback shares ownership of the entry, which therefore outlives this call, and it looks
    // the manager up only when it runs.
    onBroken = [engine = &engine(), kind, entry = std::move(entry)](const std::string& why) {
      if (FernHollowSdkManager* manager = FernHollowSdkManager::Instance(*engine).get()) {
        manager->RefetchBrokenMedium(kind, *entry, why);
      }
    };
  }
  auto texture = ReadCachedPicture(engine(), path, std::move(onBroken));
  if (!texture) {
    engine().log().Error(texture.error());
    return nullptr;
  }
  return *texture;
}

FernHollowSdkManager* PromoView::ArrivedManager() const {
  FernHollowSdkManager* manager = FernHollowSdkManager::Instance(engine()).get();
  return manager && manager->isCrossPromoDataArrived ? manager : nullptr;
}

int PromoView::PickCachedEntry(int& current, const std::function<bool(const FHCrossPromoAsset&)>& cached) {
  FernHollowSdkManager* manager = FernHollowSdkManager::Instance(engine()).get();
  if (!manager) return -1;
  const auto& data = manager->crossPromoAssetsRoot.data;
  std::vector<int> candidates;
  // Candidates are positions in data itself: with entries 0, 2 and 5 cached, the result is one of
  // those numbers, and SelectAndSetUp indexes data with it directly.
  for (size_t i = 0; i < data.size(); ++i) {
    if (cached(*data[i])) candidates.push_back(static_cast<int>(i));
  }
  const int index = PickCandidate(candidates, current, engine().random());
  if (index != -1) current = index;
  return index;
}

void PromoView::WireButtons(kribble::Button* container, kribble::Button* play, const std::function<void()>& onClick) {
  // Comparing with the button wired last avoids a second listener on repeated set-ups, while a
  // replacement button still gets one.
  if (container && wiring_.containerButton != container) {
    container->AddListener(onClick);
    wiring_.containerButton = container;
  }
  if (play && wiring_.playButton != play) {
    play->AddListener(onClick);
    wiring_.playButton = play;
  }
}

void PromoView::OpenStorePage(const FHCrossPromoAsset& entry) {
  OpenUrlWithSystem(engine(), FormatLink(PlayStoreUrl(), PercentEncodeQueryValue(entry.appstoreid.value_or(""))));
}

}  // namespace FernHollowSdk
