// The skin viewer's three player models, each with six body parts that carry a skin renderer.
#pragma once

#include "engine/core/engine.hpp"

namespace kribble {

struct PlayerModels {
  SceneObject* root = nullptr;  // MainCharacterObject
  SceneObject* player64x32 = nullptr;
  SceneObject* player64x64 = nullptr;
  SceneObject* playerSlim = nullptr;
};

// MainCharacterObject (hidden, turning) with player64x32, player64x64 and playerSlim below it.
PlayerModels BuildPlayerModels(Engine& engine);

}  // namespace kribble
