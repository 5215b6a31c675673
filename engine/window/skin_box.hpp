// SkinBox: the cuboid of one body part with its faces mapped onto the player skin layout.
#pragma once

#include <array>

#include "engine/gfx/player_skin.hpp"

namespace kribble {

struct SkinVertex {
  float x, y, z;  // on the unit cube centred at the origin; the part's size scales it
  float u, v;     // in skin pixels, v counted from the top row
  float shade;    // a fixed brightness per face, so the box reads as 3D without lights
};

// The 36 vertices (two triangles a face) of a part: the model faces +z, its right side is at -x.
std::array<SkinVertex, 36> BuildSkinBox(SkinPart part, bool slimArms, SkinLayer layer, SkinFormat format);

}  // namespace kribble
