#include "engine/ui/layout_rect.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/scroll_view.hpp"

namespace kribble {

Rect LayoutRect::Resolve(const Rect& parent) const {
  float minX = parent.x + anchorMin.x * parent.width;
  float maxX = parent.x + anchorMax.x * parent.width;
  float minY = parent.y + anchorMin.y * parent.height;
  float maxY = parent.y + anchorMax.y * parent.height;
  float w = (maxX - minX) + size.x;
  float h = (maxY - minY) + size.y;
  float px = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
  float py = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

Rect CanvasRect(const SceneObject& object) {
  Rect parent = object.parent() ? CanvasRect(*object.parent()) : Rect{0, 0, kCanvasWidth, kCanvasHeight};
  return ChildRect(object, parent);
}

}  // namespace kribble
