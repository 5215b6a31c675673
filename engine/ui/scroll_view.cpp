/*
 * Works out how far a view's content can move and shifts the scrolled children by the offset it
 * keeps. The reach is measured from the scene at each call, with children at their unscrolled
 * places, so ScrollBy clamps against the layout of that moment. ChildRect then adds the offset to
 * a child that Scrolls accepts.
 */
#include "engine/ui/scroll_view.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_measure.hpp"

namespace kribble {

bool ScrollView::Scrolls(const SceneObject& child) const {
  const SceneObject& self = object();
  for (size_t i = firstScrolledChild_; i < self.childCount(); ++i) {
    if (&self.child(i) == &child) return true;
  }
  return false;
}

Rect ScrollView::view() const { return ViewOf(CanvasRect(object())); }

float ScrollView::max() const {
  const SceneObject& self = object();
  const Rect own = CanvasRect(self);
  const Rect seen = ViewOf(own);
  TextMeasure* measure = engine().Find<TextMeasure>();
  float bottom = seen.y + seen.height;
  auto textBottom = [&](const SceneObject& holder, const Rect& rect) {
    auto* text = holder.GetComponent<Text>();
    if (text && text->scrolls() && measure && !text->text().empty()) {
      bottom = std::min(bottom, measure->Measure(*text, rect).placed.y);
    }
  };
  textBottom(self, own);
  for (size_t i = firstScrolledChild_; i < self.childCount(); ++i) {
    const SceneObject& child = self.child(i);
    if (child.isDestroyed() || !child.activeSelf()) continue;
    Rect rect = own;
    // Resolved against the view's own rectangle, not through ChildRect: with the offset added, the
    // reach would shrink as the view scrolls.
    if (auto* layout = child.GetComponent<LayoutRect>()) rect = layout->Resolve(own);
    bottom = std::min(bottom, rect.y);
    textBottom(child, rect);
  }
  // With the view's bottom at 200, content down to -100 and a padding of 40 this gives 340;
  // content that ends at 200 or higher gives 0, without padding.
  return std::max(0.0f, seen.y - bottom + (bottom < seen.y ? endPadding_ : 0.0f));
}

float ScrollView::ScrollBy(float dy) {
  const float before = offset_;
  // The clamp also pulls back an offset left too large by shrunken content: from 300, with max now
  // 100, a dy of 50 ends at 100 and returns -200.
  Set(offset_, std::clamp(offset_ + dy, 0.0f, max()));
  return offset_ - before;
}

Rect ChildRect(const SceneObject& object, const Rect& parentRect) {
  Rect rect = parentRect;
  if (auto* layout = object.GetComponent<LayoutRect>()) rect = layout->Resolve(parentRect);
  const SceneObject* parent = object.parent();
  if (!parent) return rect;
  if (auto* scroll = parent->GetComponent<ScrollView>(); scroll && scroll->offset() != 0 && scroll->Scrolls(object)) {
    rect.y += scroll->offset();
  }
  return rect;
}

ScrollView* HoldingScrollView(const SceneObject& object) {
  if (auto* own = object.GetComponent<ScrollView>()) return own;
  for (const SceneObject* child = &object; child->parent(); child = child->parent()) {
    // Tests the branch the object hangs on, so a view in which that branch stays put is passed
    // over and the search goes on upwards.
    if (auto* scroll = child->parent()->GetComponent<ScrollView>(); scroll && scroll->Scrolls(*child)) return scroll;
  }
  return nullptr;
}

}  // namespace kribble
