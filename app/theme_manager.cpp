#include "app/theme_manager.hpp"

namespace kribble::app {

void ThemeManager::ChangeTheme() {
  for (const ThemeDataQuandle& group : themeDataQuandle) {
    for (const auto& image : group.allImages) {
      if (image) image->color = group.MainPanelColor;
    }
    for (const auto& text : group.allText) {
      if (text) text->color = group.textColor;
    }
  }
}

}  // namespace kribble::app
