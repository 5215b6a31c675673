// The promotion objects as the app's scene builds them, on a bare canvas and home screen, talking to
// a PromoWorld.
#pragma once

#include "scene/app_scene.hpp"
#include "tests/promo/promo_world.hpp"

namespace kribble::testing {

// Content whose promotion settings point at the world.
Content PromoContent(PromoWorld& world);
// Builds Canvas/HomeScreen and the promotion objects on it.
void BuildPromoScene(PromoWorld& world, const Content& content);
// A component on the object of that name.
template <class T>
T* Find(PromoWorld& world, const char* objectName) {
  auto found = world.engine().FindObject(objectName);
  return found.ok() ? (*found)->GetComponent<T>() : nullptr;
}
// Copies a generated promotion medium (assets/promo) into the data directory under a cache name.
void CacheAsset(PromoWorld& world, const std::string& asset, const std::string& cacheName);

}  // namespace kribble::testing
