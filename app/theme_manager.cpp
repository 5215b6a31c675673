/*
 * Applies each group's colours in list order, skipping empty references, so an item listed in two
 * groups keeps the later group's colour.
 */
#include "app/theme_manager.hpp"

namespace kribble::app {

void ThemeManager::ChangeTheme() {
  for (const ThemeDataQuandle& group : themeDataQuandle) {
    for (const auto& image : group.allImages) {
      if (image) image->SetColor(group.MainPanelColor);
    }
    for (const auto& text : group.allText) {
      if (text) text->SetColor(group.textColor);
    }
  }
}

}  // namespace kribble::app
