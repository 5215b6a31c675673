/*
 * Carries scene objects and their behaviours from creation to removal and drives the frame that
 * calls their hooks. New behaviours pass through RunCreation, wait in pendingStart_ for their
 * start hook, and then join an update list that is rebuilt from the tree when marked dirty.
 * Destruction has two halves: hooks and marks at once, freeing in RemoveDestroyed, so raw pointers
 * gathered for a walk stay valid until then. The flags created_, started_, hooksEnabled_ and
 * destroyHookRan_ are set before the hook they stand for, so a hook that calls back into the
 * engine does not run twice.
 */
#include "engine/core/engine.hpp"

#include <algorithm>

#include "engine/core/hook_guard.hpp"

namespace kribble {

// ---- Behaviour

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Only the flag is stored here: during a build the creation pass applies it later, and a
  // template passes it on to its copies through Clone.
  if (object().isTemplate() || engine().constructing()) return;
  RefreshEnabled(false);
}

// Compares the wanted state with hooksEnabled_ and calls a hook only when they differ, so repeated
// calls are harmless. With the object inactive, routines are stopped even if the behaviour was
// already disabled, since disabling alone leaves them running.
void Behaviour::RefreshEnabled(bool stopRoutinesOnDisable) {
  const bool active = object().activeInHierarchy();
  const bool want = created_ && enabled_ && active && !isDestroyed() && !destroyHookRan_;
  if (!active && stopRoutinesOnDisable) engine().routines().StopAll(this);
  if (want == hooksEnabled_) return;
  hooksEnabled_ = want;
  if (want) {
    // An enabled behaviour may still be waiting for its start hook, so the next start step has to
    // look at the list again.
    engine().startsDue_ = true;
    GuardHook(engine().log(), this, "OnEnable", [this] { OnEnable(); });
  } else {
    GuardHook(engine().log(), this, "OnDisable", [this] { OnDisable(); });
  }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  // enabled_ is not asked: a disabled behaviour on an active object may start routines, in line
  // with disabling not stopping them.
  if (isDestroyed() || destroyHookRan_ || !object().activeInHierarchy() || object().isTemplate()) {
    engine().log().Error("a routine cannot start on an inactive or destroyed object: " + object().path());
    return {};
  }
  return engine().routines().Start(this, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) { engine().routines().Stop(handle); }

void Behaviour::StopAllRoutines() { engine().routines().StopAll(this); }

// ---- Engine

Engine::Engine(std::unique_ptr<TimeSource> timeSource)
    : clock_(timeSource ? std::move(timeSource) : std::make_unique<RealTimeSource>()), routines_(clock_, log_) {
  log_.SetTimeSource([this] { return clock_.time(); });
  updateList_.reserve(256);
}

Engine::~Engine() {
  DestroyAll();
  // DestroyAll lists the roots before it runs any hook, so roots made by those hooks are still
  // here. They go now, while the services exist.
  roots_.clear();
  templates_.clear();
  // Services go in reverse order of arrival: later ones may use earlier ones.
  pollers_.clear();
  while (!services_.empty()) services_.pop_back();
}

// The engine does not own the poller, so it must be removed before it is freed, as Provide does
// when it replaces a service. One added during polling is reached in the same walk, which reads
// the size at each step.
void Engine::AddPoller(BackendPoller* poller) { pollers_.push_back(poller); }

void Engine::RemovePoller(BackendPoller* poller) {
  // While polling, the walk goes on by index: leave a hole and close it once the walk is over.
  if (polling_) {
    std::replace(pollers_.begin(), pollers_.end(), poller, static_cast<BackendPoller*>(nullptr));
  } else {
    std::erase(pollers_, poller);
  }
}

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
  auto object = std::make_unique<SceneObject>(*this, std::move(name));
  // The object stays at its heap address when its owner moves into a list, so this reference
  // outlasts the move and later growth of the list.
  SceneObject& ref = *object;
  if (parent) {
    object->parent_ = parent;
    object->isTemplate_ = parent->isTemplate_;
    object->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(object));
  } else {
    roots_.push_back(std::move(object));
  }
  MarkTreeChanged();
  return ref;
}

SceneObject& Engine::CreateTemplate(std::string name) {
  auto object = std::make_unique<SceneObject>(*this, std::move(name));
  object->isTemplate_ = true;
  SceneObject& ref = *object;
  templates_.push_back(std::move(object));
  return ref;
}

void Engine::OnComponentAttached(Component& component) {
  MarkTreeChanged();
  auto* b = dynamic_cast<Behaviour*>(&component);
  // While a scene is being built, BuildScene collects the behaviours later and runs their hooks in
  // scene order.
  if (!b || constructing_ || component.object().isTemplate()) return;
  RunCreation({b});
}

void Engine::RunCreation(const std::vector<Behaviour*>& behaviours) {
  // A creation hook may destroy behaviours further down the list; their references then read empty
  // and they are skipped.
  std::vector<Ref<Behaviour>> refs(behaviours.begin(), behaviours.end());
  for (auto& ref : refs) {
    Behaviour* b = ref.get();
    if (!b || b->created_) continue;
    if (b->object().isDestroyed()) continue;
    b->created_ = true;
    // Queued before its own creation hook, so a component added inside that hook starts after this
    // one.
    pendingStart_.push_back(ref);
    startsDue_ = true;
    GuardHook(log_, b, "OnCreate", [b] { b->OnCreate(); });
    if (ref) b->RefreshEnabled(false);
  }
}

namespace {
// Gathers an object's own behaviours, then those of its children, depth first. Inactive and
// destroyed ones are included, so callers filter for themselves.
void CollectBehaviours(const SceneObject& object, std::vector<Behaviour*>& out) {
  for (const auto& c : object.components()) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.push_back(b);
  }
  for (const auto& child : object.children()) CollectBehaviours(*child, out);
}

void CollectObjects(SceneObject& object, std::vector<SceneObject*>& out) {
  out.push_back(&object);
  for (const auto& child : object.children()) CollectObjects(*child, out);
}
}  // namespace

void Engine::BuildScene() {
  assert(builder_ && "BuildScene needs a scene builder");
  // Roots that survived a load stay at the front and have had their creation pass. With 2
  // survivors, the pass starts at index 2.
  const size_t firstNewRoot = roots_.size();
  constructing_ = true;
  builder_(*this);
  constructing_ = false;
  std::vector<Behaviour*> behaviours;
  for (size_t i = firstNewRoot; i < roots_.size(); ++i) {
    roots_[i]->UpdateActiveInHierarchy(false);
    CollectBehaviours(*roots_[i], behaviours);
  }
  RunCreation(behaviours);
  RunStartHooks();
  log_.Flush();
}

void Engine::LoadScene() {
  if (inFrame_) {
    // Several requests within one frame lead to a single load.
    loadRequested_ = true;
    return;
  }
  LoadSceneNow();
}

void Engine::LoadSceneNow() {
  loadRequested_ = false;
  // Destroy runs hooks that may add roots, which would upset a walk over roots_ itself.
  std::vector<SceneObject*> doomed;
  for (auto& root : roots_) {
    if (!root->survivesLoad_) doomed.push_back(root.get());
  }
  for (SceneObject* o : doomed) Destroy(*o);
  RemoveDestroyed();
  BuildScene();
}

void Engine::SurviveSceneLoads(SceneObject& object) {
  // LoadSceneNow looks at roots only, so the mark belongs there: calling this for a child of
  // Canvas keeps the whole Canvas tree.
  SceneObject* root = &object;
  while (root->parent_) root = root->parent_;
  root->survivesLoad_ = true;
}

std::unique_ptr<SceneObject> Engine::CopyTree(const SceneObject& original, SceneObject* parent, RefRemap& remap) {
  auto copy = std::make_unique<SceneObject>(*this, original.name_);
  copy->parent_ = parent;
  copy->activeSelf_ = original.activeSelf_;
  // Starts inactive; Instantiate works out the real state once the copy is attached to its parent.
  copy->activeInHierarchy_ = false;
  copy->transform_ = original.transform_;
  remap[&original] = copy.get();
  for (const auto& c : original.components_) {
    if (c->isDestroyed()) continue;
    auto cloned = c->Clone();
    // The component copy constructor leaves object and engine null, so they are set here, before
    // any hook can run.
    cloned->object_ = copy.get();
    cloned->engine_ = this;
    remap[c.get()] = cloned.get();
    copy->components_.push_back(std::move(cloned));
  }
  for (const auto& child : original.children_) {
    if (child->isDestroyed()) continue;
    copy->children_.push_back(CopyTree(*child, copy.get(), remap));
  }
  return copy;
}

SceneObject& Engine::Instantiate(const SceneObject& original, SceneObject* parent) {
  RefRemap remap;
  RefCopyScope copying;
  auto copy = CopyTree(original, parent, remap);
  // Waits for the whole tree, as a component may refer to an object or component copied after it.
  copying.Remap(remap);
  SceneObject& ref = *copy;
  std::vector<SceneObject*> objects;
  CollectObjects(ref, objects);
  // The copy takes its template state from where it lands: a template copied into the scene
  // becomes an ordinary object.
  for (SceneObject* o : objects) o->isTemplate_ = parent ? parent->isTemplate_ : false;
  if (parent) {
    parent->children_.push_back(std::move(copy));
  } else {
    roots_.push_back(std::move(copy));
  }
  MarkTreeChanged();
  ref.UpdateActiveInHierarchy(false);
  if (!constructing_ && !ref.isTemplate_) {
    std::vector<Behaviour*> behaviours;
    CollectBehaviours(ref, behaviours);
    RunCreation(behaviours);
  }
  return ref;
}

void Engine::Destroy(SceneObject& object) {
  // removalQueued_ is set before the hooks and the destroyed mark only after them, so both are
  // needed to stop a hook from destroying its own object again.
  if (object.isDestroyed() || object.removalQueued_) return;
  DestroyNow(object);
}

void Engine::DestroyNow(SceneObject& object) {
  std::vector<SceneObject*> objects;
  CollectObjects(object, objects);
  for (SceneObject* o : objects) o->removalQueued_ = true;
  // Hooks first (references still resolve inside them), then the marks.
  std::vector<Behaviour*> behaviours;
  CollectBehaviours(object, behaviours);
  // Every disable hook in the tree runs before the first destroy hook.
  for (Behaviour* b : behaviours) {
    if (b->destroyHookRan_) continue;
    routines_.StopAll(b);
    if (b->hooksEnabled_) {
      b->hooksEnabled_ = false;
      GuardHook(log_, b, "OnDisable", [b] { b->OnDisable(); });
    }
  }
  for (Behaviour* b : behaviours) {
    if (b->destroyHookRan_) continue;
    b->destroyHookRan_ = true;
    // A disable hook may have started a routine since the first stop; from here on StartRoutine
    // refuses.
    routines_.StopAll(b);
    if (b->created_) GuardHook(log_, b, "OnDestroy", [b] { b->OnDestroy(); });
  }
  for (SceneObject* o : objects) {
    for (auto& c : o->components_) c->MarkDead();
    o->MarkDead();
  }
  // Only the top object is queued, because its children are freed with it.
  removeObjects_.push_back(&object);
  MarkTreeChanged();
}

void Engine::Destroy(SceneObject& object, float delaySeconds) {
  if (delaySeconds <= 0) {
    Destroy(object);
    return;
  }
  // The object may be destroyed by other means before the delay ends; the reference then reads
  // empty and the call does nothing.
  Ref<SceneObject> target(&object);
  timedCalls_.Schedule(&object, clock_.preciseTime(), delaySeconds, 0, [this, target] {
    if (SceneObject* o = target.get()) Destroy(*o);
  });
}

void Engine::Destroy(Component& component) {
  if (component.isDestroyed()) return;
  if (auto* b = dynamic_cast<Behaviour*>(&component)) {
    if (b->destroyHookRan_) return;
    routines_.StopAll(b);
    if (b->hooksEnabled_) {
      b->hooksEnabled_ = false;
      GuardHook(log_, b, "OnDisable", [b] { b->OnDisable(); });
    }
    b->destroyHookRan_ = true;
    if (b->created_) GuardHook(log_, b, "OnDestroy", [b] { b->OnDestroy(); });
  }
  component.MarkDead();
  removeComponents_.push_back(&component);
  MarkTreeChanged();
}

void Engine::RemoveDestroyed() {
  if (removeObjects_.empty() && removeComponents_.empty()) return;
  // Decide everything before freeing anything: an object whose parent also goes is freed with it.
  std::vector<SceneObject*> objects;
  for (SceneObject* o : removeObjects_) {
    // If a child and then its parent are destroyed in one frame, both are queued, but only the
    // parent is kept here. Erasing the child separately could touch freed memory.
    if (!o->parent_ || !o->parent_->isDestroyed()) objects.push_back(o);
  }
  std::vector<Component*> components;
  for (Component* c : removeComponents_) {
    if (!c->object().isDestroyed()) components.push_back(c);
  }
  removeObjects_.clear();
  removeComponents_.clear();
  for (Component* c : components) {
    auto& list = c->object().components_;
    std::erase_if(list, [c](const auto& p) { return p.get() == c; });
  }
  for (SceneObject* o : objects) {
    auto& list = o->parent_ ? o->parent_->children_ : (o->isTemplate_ ? templates_ : roots_);
    std::erase_if(list, [o](const auto& p) { return p.get() == o; });
  }
  std::erase_if(pendingStart_, [](const Ref<Behaviour>& r) { return !r; });
  // The update list holds raw pointers, some perhaps just freed, so it must be rebuilt before its
  // next walk.
  MarkTreeChanged();
}

void Engine::DestroyAll() {
  std::vector<SceneObject*> all;
  for (auto& r : roots_) all.push_back(r.get());
  for (SceneObject* o : all) Destroy(*o);
  RemoveDestroyed();
}

void Engine::RunStartHooks() {
  if (!startsDue_) return;
  // Cleared before the hooks run, so that one enabling another behaviour can set it again for the
  // next step.
  startsDue_ = false;
  // Start hooks may add components, which join the list and start in this same step.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Behaviour* b = pendingStart_[i].get();
    // A behaviour that is not enabled stays in the list and starts once it has been enabled.
    if (!b || b->started_ || !b->hooksEnabled_) continue;
    b->started_ = true;
    GuardHook(log_, b, "OnStart", [b] { b->OnStart(); });
  }
  std::erase_if(pendingStart_, [](const Ref<Behaviour>& r) { return !r || r->started_; });
}

void Engine::RunUpdates() {
  if (updateListDirty_) {
    updateList_.clear();
    for (auto& root : roots_) {
      std::vector<Behaviour*> behaviours;
      CollectBehaviours(*root, behaviours);
      for (Behaviour* b : behaviours) {
        if (b->wantsUpdate_ && !b->isDestroyed()) updateList_.push_back(b);
      }
    }
    // Cleared before the update hooks, so tree changes they make cause a rebuild next frame.
    updateListDirty_ = false;
  }
  // Snapshot by count: behaviours added by an update join next frame; destroyed ones are skipped
  // (they are only freed in step 8, after which the list is rebuilt).
  const size_t count = updateList_.size();
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = updateList_[i];
    // A behaviour enabled by an earlier update in this walk may not have started yet; it waits for
    // the next frame's start step.
    if (b->isDestroyed() || !b->hooksEnabled_ || !b->started_ || !b->wantsUpdate_) continue;
    GuardHook(log_, b, "OnUpdate", [b] { b->OnUpdate(); });
    // The base OnUpdate clears wantsUpdate_, so an override that calls it also drops off the list
    // after that update.
    if (!b->wantsUpdate_) updateListDirty_ = true;
  }
}

void Engine::RunFrame() {
  inFrame_ = true;
  clock_.Advance();
  polling_ = true;
  for (size_t i = 0; i < pollers_.size(); ++i) {
    if (BackendPoller* poller = pollers_[i]) GuardHook(log_, nullptr, "poll", [poller] { poller->Poll(); });
  }
  polling_ = false;
  std::erase(pollers_, nullptr);
  input_.BeginFrame();
  uiThisFrame_.clear();
  // The swap empties the queue before the actions run: an action that queues another one defers it
  // to the next frame.
  uiThisFrame_.swap(queuedUi_);
  for (auto& action : uiThisFrame_) GuardHook(log_, nullptr, "input action", action);
  RunStartHooks();
  RunUpdates();
  routines_.Step();
  timedCalls_.Step(clock_.preciseTime(), log_);
  if (draw_) GuardHook(log_, nullptr, "draw", draw_);
  RemoveDestroyed();
  // Cleared before the load, which runs with the old frame's destroyed objects already removed.
  inFrame_ = false;
  if (loadRequested_) LoadSceneNow();
  log_.Flush();
}

void Engine::SetApplicationPaused(bool paused) {
  paused_ = paused;
  std::vector<Behaviour*> behaviours;
  for (auto& root : roots_) CollectBehaviours(*root, behaviours);
  // A pause hook may destroy other behaviours, so each is looked up again before its call.
  // Disabled behaviours on active objects are told too.
  std::vector<Ref<Behaviour>> refs(behaviours.begin(), behaviours.end());
  for (auto& ref : refs) {
    Behaviour* b = ref.get();
    if (b && b->created_ && !b->destroyHookRan_ && b->object().activeInHierarchy()) {
      GuardHook(log_, b, "OnPause", [b, paused] { b->OnPause(paused); });
    }
  }
}

std::vector<SceneObject*> Engine::AllObjects() const {
  std::vector<SceneObject*> out;
  for (auto& root : roots_) {
    if (!root->isDestroyed()) CollectObjects(*root, out);
  }
  // Drops destroyed children of living roots, which stay in the tree until the frame's removal
  // step.
  std::erase_if(out, [](SceneObject* o) { return o->isDestroyed(); });
  return out;
}

Result<SceneObject*> Engine::FindObject(std::string_view nameOrPath) const {
  if (nameOrPath.empty()) return Error{"no object name given"};
  if (nameOrPath.find('/') != std::string_view::npos) {
    size_t slash = nameOrPath.find('/');
    // For "Canvas/HomeScreen/SelectMode0" the root name is "Canvas" and the rest is searched below
    // it. If several roots share that name, each is tried until one has the path.
    std::string_view first = nameOrPath.substr(0, slash);
    for (const auto& root : roots_) {
      if (root->isDestroyed() || root->name() != first) continue;
      if (SceneObject* found = root->FindPath(nameOrPath.substr(slash + 1))) return found;
    }
    return Error{"no object at path " + std::string(nameOrPath)};
  }
  SceneObject* found = nullptr;
  for (SceneObject* o : AllObjects()) {
    if (o->name() != nameOrPath) continue;
    // A plain name must be unique among living objects, inactive ones included; a path is the way
    // to tell namesakes apart.
    if (found) return Error{"more than one object is named " + std::string(nameOrPath)};
    found = o;
  }
  if (!found) return Error{"no object named " + std::string(nameOrPath)};
  return found;
}

}  // namespace kribble
