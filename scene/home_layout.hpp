// HomeLayout: keeps the home screen free of holes where promotion views are hidden: the list buttons
// move into the room of a hidden video panel or banner, and the mode pictures grow into what is left.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace kribble {

class SceneObject;

class HomeLayout final : public ComponentOf<HomeLayout> {
 public:
  static constexpr const char* kTypeName = "HomeLayout";

  std::vector<Ref<SceneObject>> modeButtons;  // top to bottom
  // The views' containers, hidden while they have nothing to show, and the objects placed on the screen.
  Ref<SceneObject> videoContainer, videoPanel;
  Ref<SceneObject> bannerContainer;
  Ref<SceneObject> moreAppsButton, allAppsButton;

  // Places everything for the views on show now.
  void Apply();

 protected:
  void OnStart() override { Apply(); }
  // A view shows or hides in some update; the layout follows in the same frame or the next, and only
  // after something changed.
  void OnUpdate() override;

 private:
  std::optional<uint64_t> appliedAt_;  // the scene's revision after the last Apply
};

}  // namespace kribble
