// Component and Behaviour: what scene objects carry, and the lifecycle hooks the engine calls.
//
// Lifecycle, in the order the engine keeps:
//   creation (once) -> enable (when enabled and active in hierarchy) -> start (once, before the first
//   update) -> update (every frame, only behaviours that override OnUpdate) -> disable -> destroy (once).
// Building a scene runs every creation hook (with enable where active and enabled) in scene order,
// then every start hook. A component added later gets creation and enable at once, start before its
// next update. Deactivating an object disables its behaviours and stops their routines; disabling a
// behaviour alone does not stop its routines.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace kribble {

class Engine;
class SceneObject;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other) : Object(other) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  // Kept beside the object: a frame's updates reach their engine without a stop at the object.
  Engine& engine() const { return *engine_; }

  // A copy for a copied scene object; its references into the copied tree are then pointed at the
  // copies (RefCopyScope).
  virtual std::unique_ptr<Component> Clone() const = 0;
  // The class name that the driver and the operation table use.
  virtual std::string_view typeName() const = 0;

 protected:
  // For setters of what the component shows: the window draws the next frame anew.
  void MarkPictureChanged() const;

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* object_ = nullptr;
  Engine* engine_ = nullptr;
};

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Created, enabled, on an object active in hierarchy, and not destroyed.
  bool isActiveAndEnabled() const { return hooksEnabled_; }

  // Starts a routine on this behaviour; its first step runs before this returns.
  RoutineHandle StartRoutine(Routine routine);
  // Stops a routine; a finished or already stopped routine is left as it is.
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // Timed calls on the game clock; they end with the behaviour.
  template <class T>
  void CallLater(void (T::*method)(), float delay);
  template <class T>
  void CallRepeating(void (T::*method)(), float firstDelay, float period);

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  // The empty hook takes its behaviour off the update list the first time it runs, so that only
  // behaviours that override it are ticked.
  virtual void OnUpdate() { wantsUpdate_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnPause(bool /*paused*/) {}

 private:
  friend class Engine;
  friend class SceneObject;
  // Brings the enable state in line with enabled and active-in-hierarchy, calling the hook that changes.
  void RefreshEnabled(bool stopRoutinesOnDisable);

  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool hooksEnabled_ = false;
  bool wantsUpdate_ = true;
  bool destroyHookRan_ = false;
};

// Gives a component class its copy and its type name.
template <class Derived, class Base = Behaviour>
class ComponentOf : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  std::string_view typeName() const override { return Derived::kTypeName; }
};

}  // namespace kribble
