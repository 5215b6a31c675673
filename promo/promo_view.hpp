// PromoView: what the three promotion views share: following the manager's data-arrived event
// while enabled, the select-and-set-up step, the random pick among cached entries, the click
// handler on the view's buttons and the promoted app's store page.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/raw_image.hpp"
#include "promo/cache_file_name.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "promo/fh_cross_promo_asset.hpp"

namespace FernHollowSdk {

class PromoView : public kribble::Behaviour {
 public:
  // Scheme and host of the Android store.
  std::string PlayStoreHost;
  std::string PlayStoreUrl() const;

  // The file decoded into a new texture; null (and an error in the log) when it cannot be read.
  std::shared_ptr<kribble::Texture> GetTexture(const std::string& path);
  // The same for the entry's cached picture of that kind, which is fetched again when it turns out
  // empty or undecodable.
  std::shared_ptr<kribble::Texture> GetTexture(const std::string& path, MediaKind kind,
                                               std::shared_ptr<FHCrossPromoAsset> entry);

 protected:
  // The manager once its catalogue has arrived; null before.
  FernHollowSdkManager* ArrivedManager() const;

  template <class View>
  static void FollowDataArrive(View* view, void (View::*handler)()) {
    FernHollowSdkManager::OnDataArrive(view->engine()).Subscribe(view, handler);
  }
  template <class View>
  static void UnfollowDataArrive(View* view, void (View::*handler)()) {
    FernHollowSdkManager::OnDataArrive(view->engine()).Unsubscribe(view, handler);
  }

  // The enable of a view that shows one entry: hidden until it is set up, following the event, and
  // set up at once when the catalogue is there already.
  template <class View>
  void EnableSingleEntryView(View* view, void (View::*handler)(), kribble::SceneObject* container,
                             kribble::RawImage* content) {
    if (container) container->SetActive(false);
    if (content) content->object().SetActive(false);
    FollowDataArrive(view, handler);
    engine().log().Error("on enable called");
    if (ArrivedManager()) (view->*handler)();
  }

  // The select-and-set-up step: the catalogue entry at the position pick() gives becomes the view's
  // current one and setUp() runs; without one, `none` is logged.
  template <class View>
  void SelectAndSetUp(View* view, int (View::*pick)(), void (View::*setUp)(), const char* none) {
    const int index = (view->*pick)();
    if (index == -1) {
      engine().log().Info(none);
      return;
    }
    const auto& data = FernHollowSdkManager::Instance(engine())->crossPromoAssetsRoot.data;
    view->_currentCrossPromoAsset = data[static_cast<size_t>(index)];
    (view->*setUp)();
  }

  // A catalogue position among the entries for which `cached` holds, other than `current` when there
  // is another; `current` then holds it. -1 when there is none.
  int PickCachedEntry(int& current, const std::function<bool(const FHCrossPromoAsset&)>& cached);

  // Adds the view's click handler to the container and play buttons, to each once however often the
  // view is set up.
  template <class View>
  void WireButtons(View* view, kribble::Button* container, kribble::Button* play) {
    WireButtons(container, play, [self = kribble::Ref<View>(view)] {
      if (self) self->OnClickEvent();
    });
  }
  void WireButtons(kribble::Button* container, kribble::Button* play, const std::function<void()>& onClick);

  // Opens the promoted app's page in the Android store.
  void OpenStorePage(const FHCrossPromoAsset& entry);

 private:
  // The buttons the click handler was added to. A copied view wires its own.
  struct Wiring {
    Wiring() = default;
    Wiring(const Wiring&) {}
    Wiring& operator=(const Wiring&) { return *this; }
    kribble::Ref<kribble::Button> containerButton;
    kribble::Ref<kribble::Button> playButton;
  };
  Wiring wiring_;
};

}  // namespace FernHollowSdk
