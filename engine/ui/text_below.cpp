#include "engine/ui/text_below.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/text_measure.hpp"

namespace kribble {

void TextBelow::OnUpdate() {
  if (followedAt_ == engine().pictureRevision()) return;
  Follow();
  followedAt_ = engine().pictureRevision();
}

void TextBelow::Follow() {
  auto* layout = object().GetComponent<LayoutRect>();
  TextMeasure* measure = engine().Find<TextMeasure>();
  SceneObject* parent = object().parent();
  if (!layout || !measure || !above || !parent || layout->anchorMin() != layout->anchorMax()) return;
  const Rect parentRect = CanvasRect(*parent);
  const float parentTop = parentRect.y + parentRect.height;
  // Kept in the parent's terms: the rectangle's top edge and its bottom edge below the parent's top.
  auto top = [&] { return layout->anchoredPosition().y + (1 - layout->pivot().y) * layout->size().y; };
  const float anchorY = layout->anchorMin().y * parentRect.height - parentRect.height;  // anchor from the top
  if (!placed_) {
    bottom_ = anchorY + top() - layout->size().y;
    placed_ = true;
  }
  const TextLayoutInfo lines = measure->Measure(*above, CanvasRect(above->object()));
  const float linesBottom = lines.placed.y - parentTop;  // from the parent's top, negative downwards
  const float newTop = linesBottom - gap;
  const float height = std::max(0.0f, newTop - bottom_);
  layout->SetSize({layout->size().x, height});
  layout->SetAnchoredPosition({layout->anchoredPosition().x, newTop - anchorY - (1 - layout->pivot().y) * height});
}

}  // namespace kribble
