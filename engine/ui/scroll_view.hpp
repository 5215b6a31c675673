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

  // How the view is laid out; each setter marks the frame changed.
  // Children before this stay put (a sheet's header drawn under the entries).
  size_t firstScrolledChild() const { return firstScrolledChild_; }
  // The view is the object's rectangle less these, in canvas units.
  float insetTop() const { return insetTop_; }
  float insetBottom() const { return insetBottom_; }
  // Room below the last child once scrolled to the end.
  float endPadding() const { return endPadding_; }
  void SetFirstScrolledChild(size_t index) { Set(firstScrolledChild_, index); }
  void SetInsets(float top, float bottom) {
    Set(insetTop_, top);
    Set(insetBottom_, bottom);
  }
  void SetEndPadding(float padding) { Set(endPadding_, padding); }

  // Canvas units the content has moved up (towards the end).
  float offset() const { return offset_; }
  // The furthest offset: how far the content reaches below the view, measured from the scene as it is.
  float max() const;
  // Moves by dy (positive: towards the end), kept within [0, max]; the distance it moved.
  float ScrollBy(float dy);
  // Where the content is seen, on the canvas.
  Rect view() const;
  Rect ViewOf(const Rect& ownRect) const {
    return {ownRect.x, ownRect.y + insetBottom_, ownRect.width, ownRect.height - insetTop_ - insetBottom_};
  }
  // Whether a child of the object is one that scrolls.
  bool Scrolls(const SceneObject& child) const;

  // A view shown again starts at the top.
  void OnDisable() override { Set(offset_, 0.0f); }

 private:
  template <class T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    MarkPictureChanged();
  }

  size_t firstScrolledChild_ = 0;
  float insetTop_ = 0;
  float insetBottom_ = 0;
  float endPadding_ = 0;
  float offset_ = 0;
};

// The rectangle of an object given its parent's (its layout rect resolved, or the parent's), moved by
// the scroll view of its parent.
Rect ChildRect(const SceneObject& object, const Rect& parentRect);
// The scroll view holding an object: its own, or the nearest ancestor's that scrolls it; null: none.
ScrollView* HoldingScrollView(const SceneObject& object);

}  // namespace kribble
