#include "scene/app_scene.hpp"

namespace kribble {

void BuildAdsAndPushObjects(Engine&, const Content&, const AppSceneAnchors&) {}
void ProvideLocalSdks(Engine&, const Content&) {}

}  // namespace kribble
