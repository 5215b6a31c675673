// InputRouter: turns window events into the engine's input: clicks on the topmost button, the primary
// pointer press, keys, pause and resume, and dragging on the 3D viewer.
#pragma once

#include <functional>

#include "engine/core/object.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/window/window_event.hpp"

namespace kribble {

class Button;
class Engine;
class SceneObject;
class SceneRenderer;
class ScrollView;
class Zoom;

class InputRouter {
 public:
  explicit InputRouter(Engine& engine) : engine_(engine) {}

  // Dragging on the viewer: held(true) when it starts, turn(degrees) as it moves (positive turns the
  // model's front towards the right), held(false) on release.
  void SetViewerDrag(std::function<void(float degrees)> turn, std::function<void(bool held)> held) {
    turn_ = std::move(turn);
    held_ = std::move(held);
  }

  // Positions are matched against what the renderer drew last.
  void Handle(const WindowEvent& event, const SceneRenderer& renderer);
  bool closeRequested() const { return closeRequested_; }
  bool dragging() const { return dragging_; }
  // The button that the pointer is over now (found again for the scene as it is), and the one a
  // press is holding down; null: none.
  SceneObject* HoveredButton(const SceneRenderer& renderer) const;
  SceneObject* pressedButton() const { return pressed_.get(); }

  // Degrees the model turns per canvas unit dragged.
  static constexpr float kDegreesPerUnit = 0.5f;
  // Canvas units a wheel notch scrolls, and how far a press may move and still be a tap.
  static constexpr float kWheelScroll = ScrollView::kWheelNotch;
  static constexpr float kTapSlop = 24.0f;

 private:
  void PointerDown(const WindowEvent& event, const SceneRenderer& renderer);
  // The viewer's zoom while it is on show (and under the pointer); null: none.
  Zoom* ViewerZoom(const SceneRenderer& renderer, bool underPointer) const;
  void DragScroll(float canvasY);
  // Escape is the phone's back key: it presses the back button on show, if any.
  void BackKey();

  Engine& engine_;
  std::function<void(float)> turn_;
  std::function<void(bool)> held_;
  bool dragging_ = false;
  float lastX_ = 0;
  bool closeRequested_ = false;
  bool pointerIn_ = false;
  glm::vec2 pointer_{0};  // framebuffer pixels
  Ref<SceneObject> pressed_;
  // Dragging a scroll view; a press on a button in one that scrolls clicks on release, unless it
  // became a drag.
  Ref<ScrollView> scrolling_;
  Ref<Button> deferredClick_;
  float lastY_ = 0, pressY_ = 0;
};

}  // namespace kribble
