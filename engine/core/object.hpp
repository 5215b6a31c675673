// Object: anything in a scene that can be destroyed; Ref<T>: a weak reference that reads empty afterwards.
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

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

// While a tree of objects is copied, every Ref copied into it is noted; Remap then points each one
// that names an object of the tree at that object's copy. So references inside a copied template
// point at the copies, whatever component holds them, without each one listing its fields.
class RefCopyScope {
 public:
  using RemapFunction = void (*)(void* ref, const RefRemap& remap);

  RefCopyScope() {
    assert(!current_ && "templates are not copied inside the copy of another");
    current_ = this;
  }
  ~RefCopyScope() {
    if (current_ == this) current_ = nullptr;
  }
  RefCopyScope(const RefCopyScope&) = delete;
  RefCopyScope& operator=(const RefCopyScope&) = delete;

  // Ends the scope and remaps what it noted (a reference noted twice is remapped twice, to no effect).
  void Remap(const RefRemap& remap) {
    current_ = nullptr;
    for (const auto& [ref, function] : noted_) function(ref, remap);
    noted_.clear();
  }

  static void Note(void* ref, RemapFunction function) {
    if (current_) current_->noted_.emplace_back(ref, function);
  }
  // A reference made and gone within the copy (rare: copies are made in place).
  static void Forget(void* ref) {
    if (current_) std::erase_if(current_->noted_, [ref](const auto& noted) { return noted.first == ref; });
  }

 private:
  static inline thread_local RefCopyScope* current_ = nullptr;
  std::vector<std::pair<void*, RemapFunction>> noted_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target), life_(target ? target->lifeToken() : nullptr) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {
    RefCopyScope::Note(this, &RemapNoted);
  }
  Ref(const Ref& other) : target_(other.target_), life_(other.life_) { RefCopyScope::Note(this, &RemapNoted); }
  Ref(Ref&& other) noexcept : target_(other.target_), life_(std::move(other.life_)) {
    RefCopyScope::Note(this, &RemapNoted);
  }
  Ref& operator=(const Ref& other) {
    target_ = other.target_;
    life_ = other.life_;
    RefCopyScope::Note(this, &RemapNoted);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    target_ = other.target_;
    life_ = std::move(other.life_);
    RefCopyScope::Note(this, &RemapNoted);
    return *this;
  }
  ~Ref() { RefCopyScope::Forget(this); }

  T* get() const { return life_ && life_->alive ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

 private:
  // Points a reference into a template at the same object's copy, if it has one.
  static void RemapNoted(void* ref, const RefRemap& remap) {
    auto& self = *static_cast<Ref*>(ref);
    if (!self.target_) return;
    auto it = remap.find(static_cast<const Object*>(self.target_));
    if (it == remap.end()) return;
    self.target_ = static_cast<T*>(it->second);
    self.life_ = self.target_->lifeToken();
  }

  T* target_ = nullptr;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace kribble
