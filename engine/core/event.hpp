// Event: a multicast list of member-function callbacks with no arguments.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/hook_guard.hpp"
#include "engine/core/object.hpp"

namespace kribble {

class Event {
 public:
  // Appends a subscription; the same pair may be subscribed more than once.
  template <class T>
  void Subscribe(T* target, void (T::*method)()) {
    entries_.push_back(MakeEntry(target, method));
  }

  // Removes the last subscription of this target and method, if any.
  template <class T>
  void Unsubscribe(T* target, void (T::*method)()) {
    Entry probe = MakeEntry(target, method);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->target == probe.target && it->key == probe.key) {
        entries_.erase(std::next(it).base());
        return;
      }
    }
  }

  // Calls every subscriber in subscription order; subscribers whose object was destroyed are skipped.
  // A component's handler that throws is logged and the others still run.
  void Raise() {
    // Handlers may subscribe or unsubscribe while the event is raised: walk a copy.
    std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (e.life && !e.life->alive) continue;
      e.call(e.target, e.key);
    }
  }

  size_t subscriberCount() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  using Key = std::array<std::byte, 2 * sizeof(void*)>;
  struct Entry {
    void* target;
    Key key;
    void (*call)(void* target, const Key& key);
    std::shared_ptr<LifeToken> life;
  };

  template <class T>
  static Entry MakeEntry(T* target, void (T::*method)()) {
    using Method = void (T::*)();
    static_assert(sizeof(Method) <= sizeof(Key), "member function pointer does not fit the key");
    Entry e{};
    e.target = target;
    std::memcpy(e.key.data(), &method, sizeof(Method));
    e.call = [](void* t, const Key& key) {
      Method m;
      std::memcpy(&m, key.data(), sizeof(Method));
      if constexpr (std::is_base_of_v<Component, T>) {
        try {
          (static_cast<T*>(t)->*m)();
        } catch (...) {
          ReportHookError(*static_cast<T*>(t), "event handler");
        }
      } else {
        (static_cast<T*>(t)->*m)();
      }
    };
    if constexpr (std::is_base_of_v<Object, T>) e.life = target->lifeToken();
    return e;
  }

  std::vector<Entry> entries_;
};

}  // namespace kribble
