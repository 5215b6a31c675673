#include "engine/ui/keyboard_focus.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/focusable.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/zoom.hpp"

namespace kribble {

namespace {

const Rect kCanvas{0, 0, kCanvasWidth, kCanvasHeight};

bool Covers(const Rect& rect, const Rect& area) {
  return rect.x <= area.x && rect.y <= area.y && rect.x + rect.width >= area.x + area.width &&
         rect.y + rect.height >= area.y + area.height;
}

bool Overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A screen or panel: a picture over the whole canvas that takes the pointer, so nothing under it can
// be reached.
bool IsScope(const SceneObject& object, const Rect& rect) {
  if (!Covers(rect, kCanvas)) return false;
  for (const auto& c : object.components()) {
    if (c->isDestroyed()) continue;
    if (auto* image = dynamic_cast<const Image*>(c.get()); image && image->blocksPointer && image->color().a > 0) return true;
    if (auto* raw = dynamic_cast<const RawImage*>(c.get()); raw && raw->blocksPointer && raw->color().a > 0) return true;
  }
  return false;
}

bool HasButton(const SceneObject& object) {
  if (object.isDestroyed() || !object.activeInHierarchy()) return false;
  if (auto* button = object.GetComponent<Button>(); button && button->interactable) return true;
  for (const auto& child : object.children()) {
    if (HasButton(*child)) return true;
  }
  return false;
}

// A scroll view that has something to scroll and no control of its own to hold the focus, as
// browsers let such scrollers take the focus.
bool IsFocusableScroller(const SceneObject& object) {
  auto* scroll = object.GetComponent<ScrollView>();
  if (!scroll || scroll->isDestroyed() || scroll->max() <= 0) return false;
  for (const auto& child : object.children()) {
    if (HasButton(*child)) return false;
  }
  return true;
}

bool IsControl(SceneObject& object) {
  if (auto* button = object.GetComponent<Button>(); button && button->interactable) return true;
  auto* focusable = object.GetComponent<Focusable>();
  if (focusable && !focusable->isDestroyed()) return true;
  return IsFocusableScroller(object);
}

// How far the scroll keys go: an arrow a line's worth, a page key most of the view.
constexpr float kArrowScroll = 80;
constexpr float kPageShare = 0.9f;

// Page Up and Down, Home and End (and, on the scroll view itself, Up and Down) scroll. True when the
// key is taken: a page key, Home or End always, an arrow only when the view moved (at its end an
// arrow goes on to the next control).
bool ScrollKey(ScrollView& scroll, const std::string& k, bool onItself) {
  const float page = scroll.view().height * kPageShare;
  float dy = 0;
  if (k == "PAGEDOWN") dy = page;
  else if (k == "PAGEUP") dy = -page;
  else if (k == "END") dy = scroll.max();
  else if (k == "HOME") dy = -scroll.offset();
  else if (onItself && k == "DOWN") dy = kArrowScroll;
  else if (onItself && k == "UP") dy = -kArrowScroll;
  else return false;
  return scroll.ScrollBy(dy) != 0 || k.starts_with("PAGE") || k == "HOME" || k == "END";
}

// Brings a control that a scroll view holds into its view.
void ScrollIntoView(SceneObject& object) {
  ScrollView* scroll = HoldingScrollView(object);
  if (!scroll || &scroll->object() == &object) return;
  const Rect r = CanvasRect(object);
  const Rect view = scroll->view();
  if (r.y < view.y) {
    scroll->ScrollBy(view.y - r.y);  // below the view: the content moves up
  } else if (r.y + r.height > view.y + view.height) {
    scroll->ScrollBy(view.y + view.height - (r.y + r.height));
  }
}

struct Walk {
  SceneObject* scope = nullptr;
  std::vector<KeyboardFocus::Control> controls;

  struct Found {
    KeyboardFocus::Control control;
    Rect place;  // where it reads: a scroll view's controls read together, where the view is
  };
  std::vector<Found> found;

  // list: the view of the outermost scroll view that holds the object, if any; what it holds is
  // reached wherever it has scrolled to, and brought into view.
  void Visit(SceneObject& object, const Rect& parentRect, const std::optional<Rect>& list) {
    if (object.isDestroyed() || !object.activeInHierarchy()) return;
    const Rect rect = ChildRect(object, parentRect);
    if (IsScope(object, rect)) {
      scope = &object;
      found.clear();
    }
    if (IsControl(object) && rect.width > 0 && rect.height > 0 && (list || Overlaps(rect, kCanvas))) {
      found.push_back({{&object, rect}, list.value_or(rect)});
    }
    auto* scroll = object.GetComponent<ScrollView>();
    for (const auto& child : object.children()) {
      const bool held = !list && scroll && scroll->Scrolls(*child);
      Visit(*child, rect, held ? std::optional<Rect>(scroll->view()) : list);
    }
  }
};

glm::vec2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// Reading order: top to bottom, then left to right; rows by their middles, so that a tall control
// beside small ones reads in their row.
bool ReadsBefore(const Rect& a, const Rect& b) {
  const float ay = std::round(Centre(a).y), by = std::round(Centre(b).y);
  if (ay != by) return ay > by;
  return a.x < b.x;
}

Walk WalkScene(const Engine& engine) {
  Walk walk;
  for (const auto& root : engine.roots()) walk.Visit(*root, kCanvas, std::nullopt);
  std::stable_sort(walk.found.begin(), walk.found.end(), [](const Walk::Found& a, const Walk::Found& b) {
    if (ReadsBefore(a.place, b.place)) return true;
    if (ReadsBefore(b.place, a.place)) return false;
    return ReadsBefore(a.control.rect, b.control.rect);
  });
  for (const Walk::Found& f : walk.found) walk.controls.push_back(f.control);
  return walk;
}

int IndexOf(const std::vector<KeyboardFocus::Control>& controls, const SceneObject* object) {
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].object == object) return static_cast<int>(i);
  }
  return -1;
}

bool IsActivation(const std::string& name) { return name == "RETURN" || name == "KEYPAD ENTER" || name == "SPACE"; }

bool IsFocusKey(const std::string& name) {
  return name == "TAB" || name == "LEFT" || name == "RIGHT" || name == "UP" || name == "DOWN" || IsActivation(name) ||
         name == "PAGEUP" || name == "PAGEDOWN" || name == "HOME" || name == "END";
}

}  // namespace

KeyboardFocus& KeyboardFocus::Of(Engine& engine) {
  if (auto* focus = engine.Find<KeyboardFocus>()) return *focus;
  return engine.Provide(std::make_unique<KeyboardFocus>(engine));
}

std::vector<KeyboardFocus::Control> KeyboardFocus::Controls() const { return WalkScene(engine_).controls; }

void KeyboardFocus::Refresh(const std::vector<Control>& controls, SceneObject* scope) {
  // Scopes that are gone for good are no place to go back to.
  std::erase_if(scopes_, [](const Scope& s) { return s.hadScope && !s.scope; });
  if (scopes_.empty() || scopes_.back().scope.get() != scope) {
    auto below = std::find_if(scopes_.begin(), scopes_.end(), [&](const Scope& s) { return s.scope.get() == scope; });
    if (below != scopes_.end()) {
      // The panels over it closed: the focus goes back to the control that opened the first of them.
      Ref<SceneObject> back = below->returnTo;
      scopes_.erase(below + 1, scopes_.end());
      focused_ = back;
    } else {
      const bool keyboardInUse = focused_ && ring_;
      if (!scopes_.empty()) scopes_.back().returnTo = focused_;
      scopes_.push_back(Scope{Ref<SceneObject>(scope), scope != nullptr, {}});
      // Whoever works with the keyboard goes on in the new screen or panel; after a pointer press
      // nothing has the focus until the keyboard is used.
      focused_ = keyboardInUse && !controls.empty() ? controls.front().object : nullptr;
    }
  }
  if (focused_ && IndexOf(controls, focused_.get()) < 0) focused_ = nullptr;
}

SceneObject* KeyboardFocus::focused() {
  Walk walk = WalkScene(engine_);
  Refresh(walk.controls, walk.scope);
  return focused_.get();
}

void KeyboardFocus::PointerPressed(SceneObject* target) {
  ring_ = false;
  Walk walk = WalkScene(engine_);
  Refresh(walk.controls, walk.scope);
  if (target && IndexOf(walk.controls, target) >= 0) focused_ = target;
}

void KeyboardFocus::Move(const std::vector<Control>& controls, int step) {
  if (controls.empty()) return;
  const int n = static_cast<int>(controls.size());
  const int at = IndexOf(controls, focused_.get());
  const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  focused_ = controls[static_cast<size_t>(next)].object;
  ScrollIntoView(*focused_);
}

void KeyboardFocus::MoveTowards(const std::vector<Control>& controls, int dx, int dy) {
  const int at = IndexOf(controls, focused_.get());
  if (at < 0) {
    Move(controls, 1);
    return;
  }
  const Rect& from = controls[static_cast<size_t>(at)].rect;
  const glm::vec2 direction{static_cast<float>(dx), static_cast<float>(dy)};
  float best = std::numeric_limits<float>::infinity();
  SceneObject* found = nullptr;
  for (const Control& c : controls) {
    if (c.object == focused_.get()) continue;
    const glm::vec2 d = Centre(c.rect) - Centre(from);
    if (glm::dot(d, direction) <= 0) continue;
    // The gap between the facing edges, and how far apart the two are across the way.
    const float gap = dx > 0 ? c.rect.x - (from.x + from.width)
                    : dx < 0 ? from.x - (c.rect.x + c.rect.width)
                    : dy > 0 ? c.rect.y - (from.y + from.height)
                             : from.y - (c.rect.y + c.rect.height);
    const float across = dx != 0 ? std::abs(d.y) : std::abs(d.x);
    const bool inLine = dx != 0 ? c.rect.y < from.y + from.height && from.y < c.rect.y + c.rect.height
                                : c.rect.x < from.x + from.width && from.x < c.rect.x + c.rect.width;
    // What lies in line goes before what lies off to the side; the nearer first, then the better aligned.
    const float score = (inLine ? 0.0f : 1e6f) + std::max(gap, 0.0f) + across * (inLine ? 0.01f : 2.0f);
    if (score < best) {
      best = score;
      found = c.object;
    }
  }
  if (found) {
    focused_ = found;
    ScrollIntoView(*found);
  }
}

bool KeyboardFocus::ZoomKey(const KeyPress& press, const std::vector<Control>& controls) {
  const std::string& k = press.name;
  const bool in = k == "+" || k == "=" || k == "KEYPAD +";
  const bool out = k == "-" || k == "KEYPAD -";
  if (!in && !out) return false;
  // The focused view, else the one view on show that zooms.
  Zoom* zoom = focused_ ? focused_->GetComponent<Zoom>() : nullptr;
  for (size_t i = 0; !zoom && i < controls.size(); ++i) zoom = controls[i].object->GetComponent<Zoom>();
  if (!zoom) return false;
  zoom->ZoomBy(in ? Zoom::kKeyStep : 1 / Zoom::kKeyStep);
  return true;
}

bool KeyboardFocus::HandleKey(const KeyPress& press) {
  if (press.ctrl || press.alt) return false;
  Walk walk = WalkScene(engine_);
  Refresh(walk.controls, walk.scope);
  const std::vector<Control>& controls = walk.controls;
  if (ZoomKey(press, controls)) return true;
  if (!IsFocusKey(press.name)) return false;
  ring_ = true;
  const std::string& k = press.name;
  if (k == "TAB") {
    Move(controls, press.shift ? -1 : 1);
    return true;
  }
  if (SceneObject* target = focused_.get()) {
    if (auto* focusable = target->GetComponent<Focusable>(); focusable && focusable->onKey && focusable->onKey(press)) {
      return true;
    }
    // The focused scroll view, or the one that holds the focused control.
    if (ScrollView* scroll = HoldingScrollView(*target)) {
      if (ScrollKey(*scroll, k, &scroll->object() == target)) return true;
    }
    if (IsActivation(k)) {
      auto* button = target->GetComponent<Button>();
      if (!button) return false;
      // Through the next frame's UI step, as a click is.
      Ref<Button> ref(button);
      engine_.QueueUiAction([ref] {
        if (ref) ref->Click();
      });
      return true;
    }
  }
  if (k == "LEFT") MoveTowards(controls, -1, 0);
  else if (k == "RIGHT") MoveTowards(controls, 1, 0);
  else if (k == "UP") MoveTowards(controls, 0, 1);
  else if (k == "DOWN") MoveTowards(controls, 0, -1);
  else return false;
  return true;
}

}  // namespace kribble
