/*
 * Keeps a node's place in the scene tree and tells the engine when a change affects the picture or
 * the tree. Only local transform values are stored; world values are computed on each call by
 * walking up the parents, so moving a parent needs no update below it. The active state of the
 * hierarchy is cached in each node instead, so a change is pushed down the subtree before
 * behaviours react to it. Lookup by name skips destroyed children, while sibling positions count
 * them.
 */
#include "engine/core/scene_object.hpp"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.hpp"

namespace kribble {

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Children and components die with their object; their references must read empty at once.
  MarkDead();
}

// One not yet attached marks nothing: attaching it marks the change.
void Component::MarkPictureChanged() const {
  if (object_) object_->engine().MarkPictureChanged();
}

void SceneObject::SetName(std::string name) {
  if (name == name_) return;
  name_ = std::move(name);
  // The renderer finds its viewer by name.
  engine_->MarkPictureChanged();
}

void SceneObject::SetLocalPosition(const glm::vec3& p) {
  transform_.localPosition = p;
  engine_->MarkPictureChanged();
}

void SceneObject::SetLocalRotation(const glm::quat& q) {
  transform_.localRotation = q;
  engine_->MarkPictureChanged();
}

void SceneObject::SetLocalScale(const glm::vec3& s) {
  transform_.localScale = s;
  engine_->MarkPictureChanged();
}

void SceneObject::RotateLocal(const glm::vec3& degrees) {
  // Multiplying on the right turns about the object's own axes; on the left it would turn about
  // the parent's.
  transform_.localRotation = transform_.localRotation * EulerToQuat(degrees);
  engine_->MarkPictureChanged();
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  engine_->MarkPictureChanged();
  UpdateActiveInHierarchy(true);
}

void SceneObject::UpdateActiveInHierarchy(bool stopRoutines) {
  // Flags first for the whole subtree, hooks after, on a snapshot: a hook may change the tree.
  std::vector<SceneObject*> changed;
  std::vector<SceneObject*> stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // Parents leave the stack before their children, so the parent's flag is already the new one.
    bool active = o->activeSelf_ && (o->parent_ == nullptr || o->parent_->activeInHierarchy_);
    // An unchanged child ends the walk there, as nothing below it can change. The starting object
    // is kept even when unchanged, so its own behaviours are still refreshed.
    if (active == o->activeInHierarchy_ && o != this) continue;
    o->activeInHierarchy_ = active;
    changed.push_back(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  if (isTemplate_ || engine_->constructing()) return;
  std::vector<Behaviour*> behaviours;
  for (SceneObject* o : changed) {
    for (auto& c : o->components_) {
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(b);
    }
  }
  // A hook may destroy a behaviour later in the list; its reference then reads null and is
  // skipped.
  std::vector<Ref<Behaviour>> refs(behaviours.begin(), behaviours.end());
  for (auto& ref : refs) {
    Behaviour* b = ref.get();
    if (!b) continue;
    b->RefreshEnabled(stopRoutines);
  }
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
  for (const auto& c : children_) {
    if (!c->isDestroyed() && c->name_ == name) return c.get();
  }
  return nullptr;
}

SceneObject* SceneObject::FindPath(std::string_view path) const {
  // An empty path gives this object. For "a/b" the first turn finds a and leaves "b"; a missing
  // name ends the search with null.
  const SceneObject* current = this;
  while (!path.empty() && current) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    current = current->FindChild(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(current);
}

std::string SceneObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

size_t SceneObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : (isTemplate_ ? engine_->templates_ : engine_->roots_);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return i;
  }
  return 0;
}

void SceneObject::SetAsLastSibling() {
  auto& list = parent_ ? parent_->children_ : (isTemplate_ ? engine_->templates_ : engine_->roots_);
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
  if (it == list.end() || it + 1 == list.end()) return;
  // Keeps the others in order: moving b in a, b, c, d gives a, c, d, b.
  std::rotate(it, it + 1, list.end());
  engine_->MarkTreeChanged();
}

Component& SceneObject::Attach(std::unique_ptr<Component> component) {
  component->object_ = this;
  component->engine_ = engine_;
  Component& ref = *component;
  components_.push_back(std::move(component));
  engine_->OnComponentAttached(ref);
  return ref;
}

glm::vec3 SceneObject::worldPosition() const { return glm::vec3(worldMatrix()[3]); }

glm::quat SceneObject::worldRotation() const {
  glm::quat q = transform_.localRotation;
  for (const SceneObject* p = parent_; p; p = p->parent_) q = p->transform_.localRotation * q;
  return q;
}

void SceneObject::SetWorldRotation(const glm::quat& q) {
  glm::quat parentWorld = parent_ ? parent_->worldRotation() : glm::quat(1, 0, 0, 0);
  // A parent turned 90 degrees about y and a wanted 120 about y leave 30 here; normalizing keeps
  // rounding from building up.
  transform_.localRotation = glm::normalize(glm::inverse(parentWorld) * q);
  engine_->MarkPictureChanged();
}

glm::mat4 SceneObject::worldMatrix() const {
  // Applied right to left: scale, then rotation, then translation.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), transform_.localPosition) * glm::mat4_cast(transform_.localRotation) *
                    glm::scale(glm::mat4(1.0f), transform_.localScale);
  return parent_ ? parent_->worldMatrix() * local : local;
}

}  // namespace kribble
