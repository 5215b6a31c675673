/*
 * Turns window events into scrolling, viewer turning, zooming, button clicks, keyboard focus and
 * application pauses. A press decides what the pointer does until its release: it may hold a
 * button, drag a scroll view or turn the viewer, and the later moves act on that choice. Positions
 * arrive in framebuffer pixels and go through the renderer's view to canvas units before anything
 * is looked up. Clicks are queued on the engine and not run here.
 */
#include "engine/window/input_router.hpp"

#include "engine/core/engine.hpp"
#include <cmath>

#include "engine/ui/button.hpp"
#include "engine/ui/keyboard_focus.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/zoom.hpp"
#include "engine/window/pointer_target.hpp"
#include "engine/window/scene_renderer.hpp"

namespace kribble {

namespace {

// The last button in draw order that is marked for the back key, on show and interactable: a panel's
// over the screen's.
void FindBackKeyButton(SceneObject& object, Button*& found) {
  // An inactive or destroyed object ends the walk for everything below it too.
  if (object.isDestroyed() || !object.activeInHierarchy()) return;
  if (auto* button = object.GetComponent<Button>(); button && button->backKey && button->interactable) found = button;
  for (const auto& child : object.children()) FindBackKeyButton(*child, found);
}

// Clicks go through the engine's UI step of the next frame, as a touch does.
void QueueClick(Engine& engine, Button& target) {
  // The reference is checked when the action runs, as the button may be gone by then.
  Ref<Button> button(&target);
  engine.QueueUiAction([button] {
    if (button) button->Click();
  });
}

}  // namespace

void InputRouter::Handle(const WindowEvent& event, const SceneRenderer& renderer) {
  switch (event.type) {
    case WindowEvent::Type::PointerDown:
      pointerIn_ = true;
      pointer_ = event.position;
      PointerDown(event, renderer);
      break;
    case WindowEvent::Type::PointerLeft: pointerIn_ = false; break;
    case WindowEvent::Type::PointerMove:
      pointerIn_ = true;
      pointer_ = event.position;
      if (scrolling_) DragScroll(renderer.view().FramebufferToCanvas(event.position).y);
      if (dragging_) {
        float x = renderer.view().FramebufferToCanvas(event.position).x;
        // Turns by the step since the last move: from x 100 to 110 it is 10 times kDegreesPerUnit.
        if (turn_) turn_((x - lastX_) * kDegreesPerUnit);
        lastX_ = x;
      }
      break;
    case WindowEvent::Type::PointerUp:
      pressed_ = nullptr;
      // Still set only if the pointer never strayed beyond kTapSlop from where it was pressed.
      if (deferredClick_) QueueClick(engine_, *deferredClick_);
      deferredClick_ = nullptr;
      scrolling_ = nullptr;
      if (dragging_) {
        dragging_ = false;
        if (held_) held_(false);
      }
      break;
    case WindowEvent::Type::Key:
      if (event.key == "ESCAPE") {
        BackKey();
      } else {
        KeyboardFocus::Of(engine_).HandleKey(KeyPress{event.key, event.shift, event.ctrl, event.alt});
      }
      // Every key is queued here, including those already given to the back button or the keyboard
      // focus.
      engine_.input().QueueKey(event.key);
      break;
    case WindowEvent::Type::Wheel:
      if (Zoom* zoom = ViewerZoom(renderer, true)) {
        // A power makes steps multiply, so turning by 2 and then by -2 gives factors whose product
        // is 1.
        zoom->ZoomBy(std::pow(Zoom::kWheelStep, event.amount));
      } else if (pointerIn_) {
        // Turned away from the user, the wheel goes towards the start.
        ScrollView* scroll = FindScrollView(engine_, renderer.view().FramebufferToCanvas(pointer_));
        if (scroll) scroll->ScrollBy(-event.amount * kWheelScroll);
      }
      break;
    case WindowEvent::Type::Pinch:
      // dDist is a share of the touch surface's size: spreading over a third of it about doubles the size.
      if (Zoom* zoom = ViewerZoom(renderer, false)) zoom->ZoomBy(std::exp(event.amount * 2.0f));
      break;
    case WindowEvent::Type::Background:
      // The check passes on only a real change, so a repeated event does not pause twice.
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
  if (!view.IsOnCanvas(point)) {
    KeyboardFocus::Of(engine_).PointerPressed(nullptr);
    return;
  }
  PointerTarget target = FindPointerTarget(engine_, point, renderer.viewerSlot(), renderer.viewerArea());
  KeyboardFocus::Of(engine_).PointerPressed(target.kind == PointerTarget::Kind::Button ? &target.button->object()
                                            : target.kind == PointerTarget::Kind::Viewer ? target.object
                                                                                         : nullptr);
  // A press on the viewer turns it and never scrolls a list that lies at the same point.
  ScrollView* scroll = target.kind == PointerTarget::Kind::Viewer ? nullptr : FindScrollView(engine_, point);
  // With nothing to scroll, scrolling_ is not set here, and a button in the view need not wait for
  // the release to be clicked.
  if (scroll && scroll->max() > 0) {
    scrolling_ = scroll;
    lastY_ = pressY_ = point.y;
  }
  if (target.kind == PointerTarget::Kind::Button) {
    pressed_ = &target.button->object();
    if (scrolling_) {
      // The press may yet become a scroll, so the click waits: PointerUp queues it and DragScroll
      // cancels it.
      deferredClick_ = target.button;
    } else {
      QueueClick(engine_, *target.button);
    }
  } else if (target.kind == PointerTarget::Kind::Viewer) {
    dragging_ = true;
    lastX_ = point.x;
    if (held_) held_(true);
  }
}

SceneObject* InputRouter::HoveredButton(const SceneRenderer& renderer) const {
  if (!pointerIn_) return nullptr;
  const CanvasView& view = renderer.view();
  glm::vec2 point = view.FramebufferToCanvas(pointer_);
  if (!view.IsOnCanvas(point)) return nullptr;
  PointerTarget target = FindPointerTarget(engine_, point, renderer.viewerSlot(), renderer.viewerArea());
  return target.kind == PointerTarget::Kind::Button ? &target.button->object() : nullptr;
}

// The viewer's zoom, or null when no viewer was drawn or its slot has no Zoom. The wheel also asks
// that the pointer be over the viewer, and scrolls a list otherwise; a pinch does without the
// pointer.
Zoom* InputRouter::ViewerZoom(const SceneRenderer& renderer, bool underPointer) const {
  SceneObject* slot = renderer.viewerSlot();
  if (!slot || !renderer.drawnViewer()) return nullptr;
  if (underPointer) {
    if (!pointerIn_) return nullptr;
    glm::vec2 point = renderer.view().FramebufferToCanvas(pointer_);
    PointerTarget target = FindPointerTarget(engine_, point, slot, renderer.viewerArea());
    if (target.kind != PointerTarget::Kind::Viewer) return nullptr;
  }
  return slot->GetComponent<Zoom>();
}

void InputRouter::DragScroll(float canvasY) {
  // Pulled up, the content follows the pointer towards the end.
  scrolling_->ScrollBy(canvasY - lastY_);
  lastY_ = canvasY;
  // Once dropped, the click does not return, even if the pointer comes back to where it started.
  if (std::abs(canvasY - pressY_) > kTapSlop) deferredClick_ = nullptr;
}

void InputRouter::BackKey() {
  Button* found = nullptr;
  // One result is shared by all roots, so a match in a later root replaces one from an earlier
  // root. With no match, nothing is clicked.
  for (const auto& root : engine_.roots()) FindBackKeyButton(*root, found);
  if (found) QueueClick(engine_, *found);
}

}  // namespace kribble
