// TextBelow: keeps its object's top just under the lines of a text above it (a name that takes one
// line or two), its bottom where it is: the text below gets the room the one above leaves.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/ui/text.hpp"

namespace kribble {

class TextBelow final : public ComponentOf<TextBelow, Behaviour> {
 public:
  static constexpr const char* kTypeName = "TextBelow";

  Ref<Text> above;
  // Between the lines above and this object's top, in canvas units.
  float gap = 0;

  // Follows after something changed in the scene (the text above, a layout, an active flag).
  void OnUpdate() override;
  // Places the object now.
  void Follow();

 private:
  std::optional<uint64_t> followedAt_;  // the scene's revision after the last Follow
  float bottom_ = 0;  // from the parent's top, kept from the first placement
  bool placed_ = false;
};

}  // namespace kribble
