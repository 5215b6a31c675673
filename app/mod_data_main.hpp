// ModDataMain: one mode of the add-on, as configured on the controller.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/item_class_root.hpp"

namespace kribble {
class Texture;
}

namespace kribble::app {

struct ModDataMain {
  std::string About;
  std::vector<std::shared_ptr<kribble::Texture>> ModSprites;
  std::vector<std::string> ModDataStrings;  // entry i goes into entry i of AllModesTextReference
  ItemClassRoot ItemData;
  bool isDownloaded = false;  // kept in memory only; a successful download sets it
  int FileMode = 1;
};

}  // namespace kribble::app
