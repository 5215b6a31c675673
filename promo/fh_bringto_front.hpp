// FHBringtoFront: moves its object in front of its siblings whenever it is enabled.
#pragma once

#include "engine/core/component.hpp"
#include "engine/core/scene_object.hpp"

namespace FernHollowSdk {

class FHBringtoFront final : public kribble::ComponentOf<FHBringtoFront> {
 public:
  static constexpr const char* kTypeName = "FHBringtoFront";

 protected:
  void OnEnable() override { object().SetAsLastSibling(); }
};

}  // namespace FernHollowSdk
