// Engine: the context everything runs in — the scene tree and its lifecycle, the game clock, input,
// the log, routines, timed calls, backends and services — and the frame loop.
//
// Frame order (one RunFrame call per frame):
//   1 advance the clock
//   2 poll backends (web, video, SDK events), then turn queued input into this frame's presses
//   3 start hooks that are due
//   4 update hooks, in scene order
//   5 resume routines whose wait is over
//   6 run timed calls that are due, in due order
//   7 draw (when a window is attached)
//   8 remove what was destroyed
// Destroy is deferred: an object is marked at once (its hooks run, references to it read empty) and
// removed in step 8. Walks over the tree use snapshots, so hooks may change it freely.
// Every hook call goes through one exception boundary (engine/core/hook_guard.hpp): a hook that
// throws is logged with its object, component and hook, and the frame goes on.
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/backend_poller.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_clock.hpp"
#include "engine/core/input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/operation_table.hpp"
#include "engine/core/random.hpp"
#include "engine/core/result.hpp"
#include "engine/core/routine_scheduler.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/timed_calls.hpp"

namespace kribble {

class Engine {
 public:
  // Without a time source the engine runs on the monotonic clock.
  explicit Engine(std::unique_ptr<TimeSource> timeSource = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  GameClock& clock() { return clock_; }
  Input& input() { return input_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  OperationTable& operations() { return operations_; }
  RoutineScheduler& routines() { return routines_; }
  TimedCalls& timedCalls() { return timedCalls_; }

  // ---- Scenes
  // The function that makes the first scene; BuildScene and LoadScene call it.
  void SetSceneBuilder(std::function<void(Engine&)> builder) { builder_ = std::move(builder); }
  // Makes the scene, then runs every creation hook (with enable) and then every start hook.
  void BuildScene();
  // Destroys every root object not marked to survive, then builds the scene again. Inside a frame
  // the load happens once the frame has ended.
  void LoadScene();
  // True while a builder constructs objects: components get no hooks until the build pass.
  bool constructing() const { return constructing_; }

  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // A template lives outside the scene, gets no hooks and is only copied by Instantiate.
  SceneObject& CreateTemplate(std::string name);
  // Copies an object with its components and children as the last child of parent (or as a root);
  // references inside the copied tree point at the copies.
  SceneObject& Instantiate(const SceneObject& original, SceneObject* parent);
  void Destroy(SceneObject& object);
  void Destroy(SceneObject& object, float delaySeconds);
  void Destroy(Component& component);
  // Marks the root of this object to survive scene loads.
  void SurviveSceneLoads(SceneObject& object);
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  // An object by a unique name, or by a path from the root ("Canvas/HomeScreen/SelectMode0").
  Result<SceneObject*> FindObject(std::string_view nameOrPath) const;
  // Every scene object in scene order (depth first, parents before children).
  std::vector<SceneObject*> AllObjects() const;

  // ---- Frames
  void RunFrame();
  uint64_t frameCount() const { return clock_.frameCount(); }
  // Behaviours on the update list (those that override OnUpdate, once they have shown it).
  size_t tickedBehaviourCount() const { return updateList_.size(); }
  // The application going to the background (true) or coming back (false).
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const { return paused_; }
  // Queues a button click or other UI action for the next frame's input step.
  void QueueUiAction(std::function<void()> action) { queuedUi_.push_back(std::move(action)); }
  void SetDrawHook(std::function<void()> draw) { draw_ = std::move(draw); }
  // Counts the changes that can alter what a window shows: the tree, active flags, names,
  // transforms and what the drawn components hold mark it. Textures count theirs themselves
  // (Texture::changeCount). While both stand still, a frame shows what the last one showed.
  uint64_t pictureRevision() const { return pictureRevision_; }
  void MarkPictureChanged() { ++pictureRevision_; }

  void AddPoller(BackendPoller* poller);
  void RemovePoller(BackendPoller* poller);

  // ---- Services (web client, storage, resources, platform, SDKs ...), one per type.
  template <class T>
  T& Provide(std::unique_ptr<T> service);
  template <class T>
  T* Find() const;
  template <class T>
  T& Get() const {
    T* s = Find<T>();
    assert(s && "service not provided to the engine");
    return *s;
  }
  // The values of ClassWide (engine/core/class_wide.hpp), one slot per key.
  std::shared_ptr<void>& ClassWideSlot(const void* key) { return classWide_[key]; }

 private:
  friend class SceneObject;
  friend class Behaviour;

  void OnComponentAttached(Component& component);
  void RunCreation(const std::vector<Behaviour*>& behaviours);
  void RunStartHooks();
  void RunUpdates();
  void RemoveDestroyed();
  void DestroyNow(SceneObject& object);
  void DestroyAll();
  void LoadSceneNow();
  std::unique_ptr<SceneObject> CopyTree(const SceneObject& original, SceneObject* parent, RefRemap& remap);
  void MarkTreeChanged() {
    updateListDirty_ = true;
    ++pictureRevision_;
  }

  GameClock clock_;
  Log log_;
  Input input_;
  Random random_;
  OperationTable operations_;
  RoutineScheduler routines_;
  TimedCalls timedCalls_;

  std::function<void(Engine&)> builder_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<std::unique_ptr<SceneObject>> templates_;
  std::vector<Ref<Behaviour>> pendingStart_;
  // Whether a behaviour may have become ready to start since the last start step: the ones waiting
  // on inactive objects are not looked at every frame.
  bool startsDue_ = true;
  std::vector<Behaviour*> updateList_;
  bool updateListDirty_ = true;
  uint64_t pictureRevision_ = 0;
  std::vector<SceneObject*> removeObjects_;
  std::vector<Component*> removeComponents_;
  std::vector<std::function<void()>> queuedUi_;
  std::vector<std::function<void()>> uiThisFrame_;
  std::vector<BackendPoller*> pollers_;
  std::function<void()> draw_;
  bool constructing_ = false;
  bool inFrame_ = false;
  bool loadRequested_ = false;
  bool paused_ = false;
  bool polling_ = false;

  struct Service {
    const std::type_info* type;
    std::shared_ptr<void> object;
  };
  // The service of that type, or null. Frames look services up: the addresses of the type_infos are
  // compared first, as their names are strings nothing else touches.
  const Service* FindService(const std::type_info& type) const {
    for (const Service& s : services_) {
      if (s.type == &type) return &s;
    }
    for (const Service& s : services_) {
      if (*s.type == type) return &s;
    }
    return nullptr;
  }
  std::vector<Service> services_;
  std::unordered_map<const void*, std::shared_ptr<void>> classWide_;
};

template <class T>
T& Engine::Provide(std::unique_ptr<T> service) {
  T* raw = service.get();
  std::shared_ptr<void> holder(service.release(), [](void* p) { delete static_cast<T*>(p); });
  if (const Service* found = FindService(typeid(T))) {
    Service& s = services_[static_cast<size_t>(found - services_.data())];
    if constexpr (std::is_base_of_v<BackendPoller, T>) RemovePoller(static_cast<T*>(s.object.get()));
    s.object = std::move(holder);
    if constexpr (std::is_base_of_v<BackendPoller, T>) AddPoller(raw);
    return *raw;
  }
  services_.push_back(Service{&typeid(T), std::move(holder)});
  if constexpr (std::is_base_of_v<BackendPoller, T>) AddPoller(raw);
  return *raw;
}

template <class T>
T* Engine::Find() const {
  const Service* s = FindService(typeid(T));
  return s ? static_cast<T*>(s->object.get()) : nullptr;
}

template <class T>
void Behaviour::CallLater(void (T::*method)(), float delay) {
  static_assert(std::is_base_of_v<Behaviour, T>);
  T* self = static_cast<T*>(this);
  engine().timedCalls().Schedule(this, engine().clock().preciseTime(), delay, 0, [self, method] { (self->*method)(); });
}

template <class T>
void Behaviour::CallRepeating(void (T::*method)(), float firstDelay, float period) {
  static_assert(std::is_base_of_v<Behaviour, T>);
  T* self = static_cast<T*>(this);
  engine().timedCalls().Schedule(this, engine().clock().preciseTime(), firstDelay, period,
                                 [self, method] { (self->*method)(); });
}

}  // namespace kribble
