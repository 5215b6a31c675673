// SdkEvent: a multicast event of an SDK, carrying arguments, whose subscriptions end with their owner.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"

namespace kribble {

template <class... Args>
class SdkEvent {
 public:
  using Handler = std::function<void(const Args&...)>;

  // Appends a subscription that is dropped once owner is destroyed.
  void Subscribe(const Object& owner, Handler handler) {
    entries_.push_back(Entry{owner.lifeToken(), std::move(handler)});
  }

  // Calls the live subscribers in subscription order.
  void Raise(const Args&... args) {
    std::erase_if(entries_, [](const Entry& e) { return !e.life->alive; });
    // A handler may subscribe more while the event is raised: walk a copy.
    std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (e.life->alive) e.handler(args...);
    }
  }

  size_t subscriberCount() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.life->alive; }));
  }

 private:
  struct Entry {
    std::shared_ptr<LifeToken> life;
    Handler handler;
  };
  std::vector<Entry> entries_;
};

}  // namespace kribble
