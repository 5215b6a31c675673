// The player skin layout: which part of a skin a body part's box shows, where its faces lie, and
// which skins from the old layout have a hat.
#pragma once

#include <glm/glm.hpp>

#include "engine/gfx/texture.hpp"

namespace kribble {

enum class SkinPart { Head, Body, RightArm, LeftArm, RightLeg, LeftLeg };
// 64 x 32 skins predate the left limbs and the outer layer: their left limbs mirror the right ones.
enum class SkinFormat { Legacy64x32, Modern64x64 };
enum class SkinLayer { Inner, Outer };

// Skin pixels of a part's box: width (x), height (y) and depth (z).
glm::ivec3 SkinPartSize(SkinPart part, bool slimArms);
// Top-left corner of a part's unfolded box in the skin, in pixels.
glm::ivec2 SkinPartOrigin(SkinPart part, SkinLayer layer, SkinFormat format);
// How far the outer layer stands off the inner box on each side, in skin pixels.
float SkinOuterInflate(SkinPart part);
SkinFormat SkinFormatOf(int textureWidth, int textureHeight);
// Whether a part of this skin has an outer layer to draw.
bool ShowsOuterLayer(const Texture& skin, SkinPart part);

}  // namespace kribble
