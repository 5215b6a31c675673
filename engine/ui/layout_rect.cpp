/*
 * Works out a rectangle from anchors, size, pivot and offset, and an object's place on the canvas
 * by resolving its ancestors first, from the root down.
 */
#include "engine/ui/layout_rect.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/ui/scroll_view.hpp"

namespace kribble {

Rect LayoutRect::Resolve(const Rect& parent) const {
  float minX = parent.x + anchorMin_.x * parent.width;
  float maxX = parent.x + anchorMax_.x * parent.width;
  float minY = parent.y + anchorMin_.y * parent.height;
  float maxY = parent.y + anchorMax_.y * parent.height;
  // Size adds to the anchors' span: in a parent 200 wide, anchors 0 and 1 with size -20 give 180.
  float w = (maxX - minX) + size_.x;
  float h = (maxY - minY) + size_.y;
  float px = minX + (maxX - minX) * pivot_.x + anchoredPosition_.x;
  float py = minY + (maxY - minY) * pivot_.y + anchoredPosition_.y;
  // The pivot point lands on px, py: with pivot 0.5 and w 180, the left edge is px - 90.
  return {px - w * pivot_.x, py - h * pivot_.y, w, h};
}

Rect CanvasRect(const SceneObject& object) {
  Rect parent = object.parent() ? CanvasRect(*object.parent()) : Rect{0, 0, kCanvasWidth, kCanvasHeight};
  return ChildRect(object, parent);
}

}  // namespace kribble
