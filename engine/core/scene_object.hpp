// SceneObject: a node of the scene tree with a name, an active flag, children, components and a transform.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/transform.hpp"

namespace kribble {

class Engine;

class SceneObject final : public Object {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name);
  Engine& engine() const { return *engine_; }

  // Active flags. Activating enables the behaviours below that are enabled; deactivating disables
  // them and stops their routines.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  SceneObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  SceneObject& child(size_t index) const { return *children_.at(index); }
  // A direct child by name, or null.
  SceneObject* FindChild(std::string_view name) const;
  // A descendant by a path of names separated by "/", relative to this object.
  SceneObject* FindPath(std::string_view path) const;
  // The path from the root, names joined by "/".
  std::string path() const;
  size_t siblingIndex() const;
  // Moves this object to the last position among its siblings (drawn above them).
  void SetAsLastSibling();
  // A template object lives outside the scene: it gets no hooks and is only copied.
  bool isTemplate() const { return isTemplate_; }

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  // The first component of type T on this object or below it (active objects only, unless asked).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Transform.
  glm::vec3 localPosition() const { return transform_.localPosition; }
  void SetLocalPosition(const glm::vec3& p);
  glm::quat localRotation() const { return transform_.localRotation; }
  void SetLocalRotation(const glm::quat& q);
  glm::vec3 localScale() const { return transform_.localScale; }
  void SetLocalScale(const glm::vec3& s);
  glm::vec3 worldPosition() const;
  glm::quat worldRotation() const;
  void SetWorldRotation(const glm::quat& q);
  // World rotation as Euler angles in degrees (z, x, y order).
  glm::vec3 eulerAngles() const { return QuatToEuler(worldRotation()); }
  void SetEulerAngles(const glm::vec3& degrees) { SetWorldRotation(EulerToQuat(degrees)); }
  // Turns the object by Euler angles about its own axes.
  void RotateLocal(const glm::vec3& degrees);
  // The world matrix (translation, rotation, scale down the parent chain).
  glm::mat4 worldMatrix() const;

 private:
  friend class Engine;
  Component& Attach(std::unique_ptr<Component> component);
  void UpdateActiveInHierarchy(bool stopRoutines);

  Engine* engine_;
  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool isTemplate_ = false;
  bool survivesLoad_ = false;
  bool removalQueued_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
};

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
  return static_cast<T&>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* SceneObject::GetComponent() const {
  for (const auto& c : components_) {
    if (c->isDestroyed()) continue;
    if constexpr (std::is_final_v<T>) {
      // Nothing derives from a final class: its own type is the only match, told without walking the
      // class tree as a cast does (lookups like this run for many objects on every frame).
      const Component& component = *c;
      if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
    } else if (auto* t = dynamic_cast<T*>(c.get())) {
      return t;
    }
  }
  return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (const auto& child : children_) {
    if (child->isDestroyed()) continue;
    if (!includeInactive && !child->activeSelf()) continue;
    if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

}  // namespace kribble
