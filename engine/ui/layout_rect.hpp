// LayoutRect: where a UI object sits inside its parent's rectangle (anchors, pivot, position, size).
// Canvas units are those of the 1080 x 1920 reference canvas, origin at the bottom left, y up.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.hpp"

namespace kribble {

class SceneObject;

constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 1920.0f;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

class LayoutRect final : public ComponentOf<LayoutRect, Component> {
 public:
  static constexpr const char* kTypeName = "LayoutRect";

  // What the rectangle shows depends on these: each setter marks the frame changed.
  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  glm::vec2 pivot() const { return pivot_; }
  glm::vec2 anchoredPosition() const { return anchoredPosition_; }
  // Size added to the span between the anchors (the full size when both anchors are equal).
  glm::vec2 size() const { return size_; }
  void SetAnchorMin(glm::vec2 v) { Set(anchorMin_, v); }
  void SetAnchorMax(glm::vec2 v) { Set(anchorMax_, v); }
  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    Set(anchorMin_, min);
    Set(anchorMax_, max);
  }
  void SetPivot(glm::vec2 v) { Set(pivot_, v); }
  void SetAnchoredPosition(glm::vec2 v) { Set(anchoredPosition_, v); }
  void SetSize(glm::vec2 v) { Set(size_, v); }

  // Anchored at a point of the parent with a fixed size.
  void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 fixedSize) {
    SetAnchors(anchor, anchor);
    SetAnchoredPosition(position);
    SetSize(fixedSize);
  }
  // Stretched over the whole parent, inset by margin on every side.
  void Fill(float margin = 0) {
    SetAnchors({0, 0}, {1, 1});
    SetAnchoredPosition({0, 0});
    SetSize({-2 * margin, -2 * margin});
  }

  Rect Resolve(const Rect& parent) const;

 private:
  void Set(glm::vec2& field, glm::vec2 value) {
    if (field == value) return;
    field = value;
    MarkPictureChanged();
  }

  glm::vec2 anchorMin_{0.5f, 0.5f};
  glm::vec2 anchorMax_{0.5f, 0.5f};
  glm::vec2 pivot_{0.5f, 0.5f};
  glm::vec2 anchoredPosition_{0.0f, 0.0f};
  glm::vec2 size_{100.0f, 100.0f};
};

// The rectangle of an object on the canvas: its layout rect resolved down the chain of parents;
// an object without one takes its parent's rectangle. Scroll views move the children they scroll.
Rect CanvasRect(const SceneObject& object);

}  // namespace kribble
