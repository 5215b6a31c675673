// PlatformEvent: one accepted platform service call, as the recording backend reports it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kribble {

struct PlatformEvent {
  std::string name;  // "open-url", "open-file", "gallery", "share", "ping"
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of a field, or empty when the event has none by that name.
  std::string_view Field(std::string_view key) const {
    for (const auto& [k, v] : fields) {
      if (k == key) return v;
    }
    return {};
  }
};

}  // namespace kribble
