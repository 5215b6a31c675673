// Finding what a pointer press lands on: the topmost thing drawn under it that takes presses.
#pragma once

#include <glm/glm.hpp>

#include "engine/ui/layout_rect.hpp"

namespace kribble {

class Button;
class Engine;
class SceneObject;
class ScrollView;

struct PointerTarget {
  enum class Kind { None, Button, Blocker, Viewer };
  Kind kind = Kind::None;
  SceneObject* object = nullptr;  // what was hit
  Button* button = nullptr;       // the interactable button that gets the click (Kind::Button)
};

// Walks the scene in draw order and keeps the last object under the point that takes presses: a
// button, or an image or raw image that blocks the pointer. A press on a child of a button goes to
// the button, as the child is part of it; a disabled button swallows the press. The 3D viewer,
// drawn at viewerSlot's place in the hierarchy, takes presses inside viewerArea, so that dragging
// it can turn the model.
PointerTarget FindPointerTarget(const Engine& engine, glm::vec2 canvasPoint,
                                const SceneObject* viewerSlot = nullptr, Rect viewerArea = {});

// The scroll view whose view is under the point, the last in draw order; null: none.
ScrollView* FindScrollView(const Engine& engine, glm::vec2 canvasPoint);

}  // namespace kribble
