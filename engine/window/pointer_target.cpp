/*
 * Finds what lies under a canvas point by walking the scene's roots depth first, parents before
 * children, with each later hit replacing the earlier one, so that the topmost wins.
 * FindPointerTarget then climbs from a blocking hit to the nearest button, while FindScrollView
 * uses a walk of its own and keeps the last view containing the point.
 */
#include "engine/window/pointer_target.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_view.hpp"

namespace kribble {

namespace {

// A button counts even when it is not interactable, so that it still covers what lies behind it.
bool TakesPresses(const SceneObject& object) {
  for (const auto& c : object.components()) {
    if (c->isDestroyed()) continue;
    if (dynamic_cast<const Button*>(c.get())) return true;
    if (auto* image = dynamic_cast<const Image*>(c.get()); image && image->blocksPointer) return true;
    if (auto* raw = dynamic_cast<const RawImage*>(c.get()); raw && raw->blocksPointer) return true;
  }
  return false;
}

struct Walk {
  glm::vec2 point;
  const SceneObject* viewer;
  Rect viewerArea;
  PointerTarget hit;

  // Rectangles are resolved top-down alongside the walk instead of once per object up the chain.
  void Visit(SceneObject& object, const Rect& parentRect) {
    // Leaves out the whole subtree, not just this object.
    if (object.isDestroyed() || !object.activeInHierarchy()) return;
    Rect rect = ChildRect(object, parentRect);
    // The viewer is tested against viewerArea, not its own rectangle; outside that area it can
    // still be hit as a blocker.
    if (&object == viewer && viewerArea.Contains(point)) {
      hit = {PointerTarget::Kind::Viewer, &object, nullptr};
    } else if (rect.Contains(point) && TakesPresses(object)) {
      hit = {PointerTarget::Kind::Blocker, &object, nullptr};
    }
    // Children are visited even when the point misses the parent, as they may reach beyond its
    // rectangle.
    for (const auto& child : object.children()) Visit(*child, rect);
  }
};

}  // namespace

PointerTarget FindPointerTarget(const Engine& engine, glm::vec2 canvasPoint, const SceneObject* viewer,
                                Rect viewerArea) {
  Walk walk{canvasPoint, viewer, viewerArea, {}};
  const Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
  for (const auto& root : engine.roots()) walk.Visit(*root, canvas);
  PointerTarget hit = walk.hit;
  if (hit.kind != PointerTarget::Kind::Blocker) return hit;
  // The nearest button decides, starting with the hit object itself: if it is disabled the climb
  // stops and the hit stays a Blocker, even inside an enabled button.
  for (SceneObject* o = hit.object; o; o = o->parent()) {
    if (auto* button = o->GetComponent<Button>()) {
      if (button->interactable) {
        hit.kind = PointerTarget::Kind::Button;
        hit.button = button;
      }
      break;
    }
  }
  return hit;
}

namespace {
// found is shared by the whole walk, so a nested scroll view replaces the one around it.
void FindScrollView(SceneObject& object, const Rect& parentRect, glm::vec2 point, ScrollView*& found) {
  if (object.isDestroyed() || !object.activeInHierarchy()) return;
  const Rect rect = ChildRect(object, parentRect);
  if (auto* scroll = object.GetComponent<ScrollView>(); scroll && scroll->ViewOf(rect).Contains(point)) found = scroll;
  for (const auto& child : object.children()) FindScrollView(*child, rect, point, found);
}
}  // namespace

ScrollView* FindScrollView(const Engine& engine, glm::vec2 canvasPoint) {
  ScrollView* found = nullptr;
  for (const auto& root : engine.roots()) FindScrollView(*root, {0, 0, kCanvasWidth, kCanvasHeight}, canvasPoint, found);
  return found;
}

}  // namespace kribble
