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

  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f, 0.0f};
  // Size added to the span between the anchors (the full size when both anchors are equal).
  glm::vec2 size{100.0f, 100.0f};

  // Anchored at a point of the parent with a fixed size.
  void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 fixedSize) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    size = fixedSize;
  }
  // Stretched over the whole parent, inset by margin on every side.
  void Fill(float margin = 0) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    size = {-2 * margin, -2 * margin};
  }

  Rect Resolve(const Rect& parent) const;
};

// The rectangle of an object on the canvas: its layout rect resolved down the chain of parents;
// an object without one takes its parent's rectangle. Scroll views move the children they scroll.
Rect CanvasRect(const SceneObject& object);

}  // namespace kribble
