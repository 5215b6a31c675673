// SdkEvent: a multicast event of an SDK, carrying arguments, whose subscriptions end with their owner.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/hook_guard.hpp"
#include "engine/core/object.hpp"

namespace kribble {

template <class... Args>
class SdkEvent {
 public:
  using Handler = std::function<void(const Args&...)>;

  // Appends a subscription that is dropped once owner is destroyed.
  void Subscribe(const Object& owner, Handler handler) {
    entries_.push_back(Entry{&owner, owner.lifeToken(), std::move(handler)});
  }

  // Calls the live subscribers in subscription order. A component's handler that throws is logged
  // and the others still run.
  void Raise(const Args&... args) {
    std::erase_if(entries_, [](const Entry& e) { return !e.life->alive; });
    // A handler may subscribe more while the event is raised: walk a copy.
    std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (!e.life->alive) continue;
      const auto* component = dynamic_cast<const Component*>(e.owner);
      if (!component) {
        e.handler(args...);
        continue;
      }
      try {
        e.handler(args...);
      } catch (...) {
        ReportHookError(*component, "SDK event handler");
      }
    }
  }

  size_t subscriberCount() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.life->alive; }));
  }

 private:
  struct Entry {
    const Object* owner;  // read only while its life is on
    std::shared_ptr<LifeToken> life;
    Handler handler;
  };
  std::vector<Entry> entries_;
};

}  // namespace kribble
