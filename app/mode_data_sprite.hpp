// ModeDataSprite: the pictures of one mode; entry 0 is also its picture on the home screen.
#pragma once

#include <memory>
#include <vector>

namespace kribble {
class Texture;
}

namespace kribble::app {

struct ModeDataSprite {
  std::vector<std::shared_ptr<kribble::Texture>> AllModeSprites;
};

}  // namespace kribble::app
