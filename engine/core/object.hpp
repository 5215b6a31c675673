// Object: anything in a scene that can be destroyed; Ref<T>: a weak reference that reads empty afterwards.
#pragma once

#include <memory>
#include <unordered_map>

namespace kribble {

struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  Object() : life_(std::make_shared<LifeToken>()) {}
  // A copy is a new object with a life of its own.
  Object(const Object&) : life_(std::make_shared<LifeToken>()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { life_->alive = false; }

  // True from the moment the object is destroyed (destroy is deferred, but the mark is not).
  bool isDestroyed() const { return !life_->alive; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

 protected:
  friend class Engine;
  void MarkDead() { life_->alive = false; }

 private:
  std::shared_ptr<LifeToken> life_;
};

// Maps objects of a template to their copies while a template is copied.
using RefRemap = std::unordered_map<const Object*, Object*>;

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target), life_(target ? target->lifeToken() : nullptr) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return life_ && life_->alive ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

  // Points a reference into a template at the same object's copy, if it has one.
  void Remap(const RefRemap& remap) {
    auto it = remap.find(static_cast<const Object*>(target_));
    if (it != remap.end()) *this = Ref(static_cast<T*>(it->second));
  }

 private:
  T* target_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace kribble
