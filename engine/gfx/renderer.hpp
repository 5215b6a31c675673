// Material and MeshRenderer: what a 3D body part draws with. The mesh is a box of the given size
// whose faces map to the skin layout rectangle named by the part.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/gfx/player_skin.hpp"
#include "engine/gfx/texture.hpp"

namespace kribble {

struct Material {
  std::shared_ptr<Texture> mainTexture;
};

class MeshRenderer final : public ComponentOf<MeshRenderer, Component> {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";

  std::shared_ptr<Material> material = std::make_shared<Material>();
  SkinPart part = SkinPart::Head;
  bool slimArms = false;      // arms 3 pixels wide instead of 4
  glm::vec3 boxSize{8, 8, 8};  // in skin pixels
};

}  // namespace kribble
