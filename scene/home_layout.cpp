/*
 * Lays out the home screen for the promotion views visible at the moment. OnUpdate compares the
 * engine's picture revision with the one stored after the last layout and calls Apply only when
 * they differ. Apply works upward from the bottom: it picks the button row, finds where the mode
 * pictures may begin and divides the height left among them.
 */
#include "scene/home_layout.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/layout_rect.hpp"

namespace kribble {

namespace {
// Canvas units from the bottom: the menu bar ends at 200; the mode pictures start under the subtitle.
constexpr float kBannerBottom = 215;
constexpr float kRowOverBanner = 400;
constexpr float kVideoHeight = 350;
constexpr float kButtonHeight = 100;
constexpr float kModesTop = 1640;
constexpr float kModeGap = 30;
constexpr float kMargin = 20;

bool Shown(const Ref<SceneObject>& object) { return object && object->activeInHierarchy(); }

void Put(const Ref<SceneObject>& object, glm::vec2 position, glm::vec2 size) {
  if (!object) return;
  auto* rect = object->GetComponent<LayoutRect>();
  if (!rect) return;
  rect->SetAnchoredPosition(position);
  rect->SetSize(size);
}
}  // namespace

void HomeLayout::OnUpdate() {
  if (appliedAt_ == engine().pictureRevision()) return;
  Apply();
  // Read again after Apply, so a revision raised by the placing itself does not cause another
  // layout in the next frame.
  appliedAt_ = engine().pictureRevision();
}

void HomeLayout::Apply() {
  const float row = Shown(bannerContainer) ? kRowOverBanner : kBannerBottom;
  float modesBottom = 0;
  if (Shown(videoContainer)) {
    // The video at the right, the list buttons stacked at its left.
    if (videoPanel) {
      if (auto* rect = videoPanel->GetComponent<LayoutRect>()) rect->SetAnchoredPosition({rect->anchoredPosition().x, row});
    }
    Put(moreAppsButton, {kMargin, row}, {300, kButtonHeight});
    Put(allAppsButton, {kMargin, row + kButtonHeight + kMargin}, {300, kButtonHeight});
    modesBottom = row + kVideoHeight + 10;
  } else {
    // The list buttons share the row.
    const float half = (kCanvasWidth - 3 * kMargin) / 2;
    Put(allAppsButton, {kMargin, row}, {half, kButtonHeight});
    Put(moreAppsButton, {2 * kMargin + half, row}, {half, kButtonHeight});
    modesBottom = row + kButtonHeight + kModeGap;
  }
  const float count = static_cast<float>(modeButtons.size());
  if (count <= 0) return;
  // With video and banner shown, modesBottom is 400 + 350 + 10 = 760, so three buttons get (1640 -
  // 760 - 60) / 3, about 273 each. Two buttons with neither view shown would get 632 and are held
  // to 420.
  const float height = std::min(420.0f, (kModesTop - modesBottom - kModeGap * (count - 1)) / count);
  for (size_t i = 0; i < modeButtons.size(); ++i) {
    const float centreY = kModesTop - height / 2 - static_cast<float>(i) * (height + kModeGap);
    // An empty entry still keeps its slot, because count includes it.
    if (!modeButtons[i]) continue;
    if (auto* rect = modeButtons[i]->GetComponent<LayoutRect>()) {
      rect->SetAnchoredPosition({rect->anchoredPosition().x, centreY});
      rect->SetSize({rect->size().x, height});
    }
  }
}

}  // namespace kribble
