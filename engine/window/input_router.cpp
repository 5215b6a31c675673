#include "engine/window/input_router.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/window/pointer_target.hpp"
#include "engine/window/scene_renderer.hpp"

namespace kribble {

void InputRouter::Handle(const WindowEvent& event, const SceneRenderer& renderer) {
  switch (event.type) {
    case WindowEvent::Type::PointerDown: PointerDown(event, renderer); break;
    case WindowEvent::Type::PointerMove:
      if (dragging_) {
        float x = renderer.view().FramebufferToCanvas(event.position).x;
        if (turn_) turn_((x - lastX_) * kDegreesPerUnit);
        lastX_ = x;
      }
      break;
    case WindowEvent::Type::PointerUp:
      if (dragging_) {
        dragging_ = false;
        if (held_) held_(false);
      }
      break;
    case WindowEvent::Type::Key: engine_.input().QueueKey(event.key); break;
    case WindowEvent::Type::Background:
      if (!engine_.applicationPaused()) engine_.SetApplicationPaused(true);
      break;
    case WindowEvent::Type::Foreground:
      if (engine_.applicationPaused()) engine_.SetApplicationPaused(false);
      break;
    case WindowEvent::Type::CloseRequested: closeRequested_ = true; break;
    case WindowEvent::Type::Resized: break;
  }
}

void InputRouter::PointerDown(const WindowEvent& event, const SceneRenderer& renderer) {
  // A press anywhere, letterbox included, is the primary pointer press.
  engine_.input().QueuePointerPress();
  const CanvasView& view = renderer.view();
  glm::vec2 point = view.FramebufferToCanvas(event.position);
  if (!view.IsOnCanvas(point)) return;
  PointerTarget target = FindPointerTarget(engine_, point, renderer.viewerSlot(), renderer.viewerArea());
  if (target.kind == PointerTarget::Kind::Button) {
    Ref<Button> button(target.button);
    engine_.QueueUiAction([button] {
      if (button) button->Click();
    });
  } else if (target.kind == PointerTarget::Kind::Viewer) {
    dragging_ = true;
    lastX_ = point.x;
    if (held_) held_(true);
  }
}

}  // namespace kribble
