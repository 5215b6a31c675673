// SkinBox: the cuboid of one body part with its faces mapped onto the player skin layout.
#pragma once

#include <array>

#include "engine/gfx/renderer.hpp"

namespace kribble {

// 64 x 32 skins predate the left limbs and the outer layer: their left limbs mirror the right ones.
enum class SkinFormat { Legacy64x32, Modern64x64 };
enum class SkinLayer { Inner, Outer };

struct SkinVertex {
  float x, y, z;  // on the unit cube centred at the origin; the part's size scales it
  float u, v;     // in skin pixels, v counted from the top row
  float shade;    // a fixed brightness per face, so the box reads as 3D without lights
};

// Skin pixels of a part's box: width (x), height (y) and depth (z).
glm::ivec3 SkinPartSize(SkinPart part, bool slimArms);
// Top-left corner of a part's unfolded box in the skin, in pixels.
glm::ivec2 SkinPartOrigin(SkinPart part, SkinLayer layer, SkinFormat format);
// How far the outer layer stands off the inner box on each side, in skin pixels.
float SkinOuterInflate(SkinPart part);
SkinFormat SkinFormatOf(int textureWidth, int textureHeight);

// The 36 vertices (two triangles a face) of a part: the model faces +z, its right side is at -x.
std::array<SkinVertex, 36> BuildSkinBox(SkinPart part, bool slimArms, SkinLayer layer, SkinFormat format);

}  // namespace kribble
