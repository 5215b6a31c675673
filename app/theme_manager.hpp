// ThemeManager: recolours a configured set of images and texts when a control asks for it.
#pragma once

#include <vector>

#include "app/theme_data_quandle.hpp"
#include "engine/core/component.hpp"

namespace kribble::app {

class ThemeManager final : public kribble::ComponentOf<ThemeManager> {
 public:
  static constexpr const char* kTypeName = "ThemeManager";

  std::vector<ThemeDataQuandle> themeDataQuandle;

  void ChangeTheme();

};

}  // namespace kribble::app
