// ThemeDataQuandle: one colour group of a theme: its images and texts and the colours they take.
#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/ui/color.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace kribble::app {

struct ThemeDataQuandle {
  kribble::Color MainPanelColor;
  kribble::Color textColor;
  std::vector<kribble::Ref<kribble::Image>> allImages;
  std::vector<kribble::Ref<kribble::Text>> allText;
};

}  // namespace kribble::app
