// Event<Args...>: a multicast list of callbacks, member functions of a target or handlers with an owner.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/hook_guard.hpp"
#include "engine/core/object.hpp"

namespace kribble {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(const Args&...)>;

  // hook: how a handler that throws is named in the log ("Type.HOOK on Path ended by an error").
  Event() = default;
  explicit Event(std::string_view hook) : hook_(hook) {}

  // Appends a subscription; the same pair may be subscribed more than once.
  template <class T>
  void Subscribe(T* target, void (T::*method)(Args...)) {
    using Method = void (T::*)(Args...);
    static_assert(sizeof(Method) <= sizeof(Key), "member function pointer does not fit the key");
    Entry e{};
    e.target = target;
    std::memcpy(e.key.data(), &method, sizeof(Method));
    e.call = [target, method](const Args&... args) { (target->*method)(args...); };
    if constexpr (std::is_base_of_v<Component, T>) e.component = target;
    if constexpr (std::is_base_of_v<Object, T>) e.life = target->lifeToken();
    Add(std::move(e));
  }

  // Appends a subscription that ends once owner is destroyed.
  void Subscribe(const Object& owner, Handler handler) {
    Entry e{};
    e.life = owner.lifeToken();
    e.component = dynamic_cast<const Component*>(&owner);
    e.call = std::move(handler);
    Add(std::move(e));
  }

  // Removes the last subscription of this target and method, if any.
  template <class T>
  void Unsubscribe(T* target, void (T::*method)(Args...)) {
    using Method = void (T::*)(Args...);
    Key key{};
    std::memcpy(key.data(), &method, sizeof(Method));
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->target == target && it->key == key) {
        entries_.erase(std::next(it).base());
        return;
      }
    }
  }

  // Calls every subscriber in subscription order; subscribers whose object was destroyed are skipped.
  // A component's handler that throws is logged and the others still run.
  void Raise(const Args&... args) {
    // Handlers may subscribe or unsubscribe while the event is raised: walk a copy.
    std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (e.life && !e.life->alive) continue;
      if (!e.component) {
        e.call(args...);
        continue;
      }
      try {
        e.call(args...);
      } catch (...) {
        ReportHookError(*e.component, hook_);
      }
    }
  }

  size_t subscriberCount() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  using Key = std::array<std::byte, 2 * sizeof(void*)>;
  struct Entry {
    const void* target = nullptr;  // with key: the member function subscribed, for Unsubscribe
    Key key{};
    Handler call;
    std::shared_ptr<LifeToken> life;     // none for a target that is not an object
    const Component* component = nullptr;  // read only while its life is on
  };

  // Subscriptions of destroyed objects go when the next one comes, so the list does not grow with them.
  void Add(Entry entry) {
    std::erase_if(entries_, [](const Entry& e) { return e.life && !e.life->alive; });
    entries_.push_back(std::move(entry));
  }

  std::string_view hook_ = "event handler";
  std::vector<Entry> entries_;
};

}  // namespace kribble
