#include "scene/app_scene.hpp"

namespace kribble {

void BuildPromoObjects(Engine&, const Content&, const AppSceneAnchors&) {}

}  // namespace kribble
