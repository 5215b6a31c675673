// KeyboardFocus: which control the keyboard works on. Tab and Shift+Tab go through the controls of
// the topmost screen or panel in reading order, the arrows to the nearest control their way, Return
// and Space press the focused button as a click does. A panel keeps the focus while it is open and
// gives it back to the control that opened it when it closes. The ring that shows the focus is on
// once the keyboard is used and off again at the next pointer press, as browsers do it.
#pragma once

#include <vector>

#include "engine/core/key_press.hpp"
#include "engine/core/object.hpp"
#include "engine/ui/layout_rect.hpp"

namespace kribble {

class Engine;
class SceneObject;

class KeyboardFocus {
 public:
  explicit KeyboardFocus(Engine& engine) : engine_(engine) {}
  // The engine's one focus, made when first asked for.
  static KeyboardFocus& Of(Engine& engine);

  // True when the key moved the focus, pressed a button or went to the focused control.
  bool HandleKey(const KeyPress& press);
  // A pointer press hides the ring; a press on a control also moves the focus there.
  void PointerPressed(SceneObject* target);
  // The focused control, or null; checked against the scene as it is now.
  SceneObject* focused();
  bool ringVisible() const { return ring_; }

  struct Control {
    SceneObject* object;
    Rect rect;
  };
  // The controls of the topmost screen or panel (the last object on show whose picture covers the
  // whole canvas and takes the pointer), in reading order: top to bottom, then left to right.
  std::vector<Control> Controls() const;

 private:
  struct Scope {
    Ref<SceneObject> scope;
    bool hadScope = false;
    Ref<SceneObject> returnTo;  // what had the focus when the next scope opened over this one
  };
  // Follows the scene: a new panel on top takes the focus, a closed one gives it back.
  void Refresh(const std::vector<Control>& controls, SceneObject* scope);
  void Move(const std::vector<Control>& controls, int step);
  void MoveTowards(const std::vector<Control>& controls, int dx, int dy);
  bool ZoomKey(const KeyPress& press, const std::vector<Control>& controls);

  Engine& engine_;
  Ref<SceneObject> focused_;
  std::vector<Scope> scopes_;
  bool ring_ = false;
};

}  // namespace kribble
