// ScrollView: a rectangle whose children (from firstScrolledChild on), and a text on its own object,
// move up and down inside it as the wheel, a drag, a key or the driver scrolls it; what lies outside
// its view is not drawn.
#pragma once

#include <cstddef>

#include "engine/core/component.hpp"
#include "engine/ui/layout_rect.hpp"

namespace kribble {

class ScrollView final : public ComponentOf<ScrollView, Behaviour> {
 public:
  static constexpr const char* kTypeName = "ScrollView";

  // Canvas units one notch of a mouse wheel scrolls.
  static constexpr float kWheelNotch = 120.0f;

  // Children before this stay put (a sheet's header drawn under the entries).
  size_t firstScrolledChild = 0;
  // The view is the object's rectangle less these, in canvas units.
  float insetTop = 0;
  float insetBottom = 0;
  // Room below the last child once scrolled to the end.
  float endPadding = 0;

  // Canvas units the content has moved up (towards the end).
  float offset() const { return offset_; }
  // The furthest offset: how far the content reaches below the view, measured from the scene as it is.
  float max() const;
  // Moves by dy (positive: towards the end), kept within [0, max]; the distance it moved.
  float ScrollBy(float dy);
  // Where the content is seen, on the canvas.
  Rect view() const;
  Rect ViewOf(const Rect& ownRect) const {
    return {ownRect.x, ownRect.y + insetBottom, ownRect.width, ownRect.height - insetTop - insetBottom};
  }
  // Whether a child of the object is one that scrolls.
  bool Scrolls(const SceneObject& child) const;

  // A view shown again starts at the top.
  void OnDisable() override { offset_ = 0; }

 private:
  float offset_ = 0;
};

// The rectangle of an object given its parent's (its layout rect resolved, or the parent's), moved by
// the scroll view of its parent.
Rect ChildRect(const SceneObject& object, const Rect& parentRect);
// The scroll view holding an object: its own, or the nearest ancestor's that scrolls it; null: none.
ScrollView* HoldingScrollView(const SceneObject& object);

}  // namespace kribble
