#include "engine/gfx/player_skin.hpp"

namespace kribble {

glm::ivec3 SkinPartSize(SkinPart part, bool slimArms) {
  switch (part) {
    case SkinPart::Head: return {8, 8, 8};
    case SkinPart::Body: return {8, 12, 4};
    case SkinPart::RightArm:
    case SkinPart::LeftArm: return {slimArms ? 3 : 4, 12, 4};
    case SkinPart::RightLeg:
    case SkinPart::LeftLeg: return {4, 12, 4};
  }
  return {8, 8, 8};
}

glm::ivec2 SkinPartOrigin(SkinPart part, SkinLayer layer, SkinFormat format) {
  bool legacy = format == SkinFormat::Legacy64x32;
  if (layer == SkinLayer::Inner) {
    switch (part) {
      case SkinPart::Head: return {0, 0};
      case SkinPart::Body: return {16, 16};
      case SkinPart::RightArm: return {40, 16};
      case SkinPart::LeftArm: return legacy ? glm::ivec2{40, 16} : glm::ivec2{32, 48};
      case SkinPart::RightLeg: return {0, 16};
      case SkinPart::LeftLeg: return legacy ? glm::ivec2{0, 16} : glm::ivec2{16, 48};
    }
  }
  switch (part) {
    case SkinPart::Head: return {32, 0};
    case SkinPart::Body: return {16, 32};
    case SkinPart::RightArm: return {40, 32};
    case SkinPart::LeftArm: return {48, 48};
    case SkinPart::RightLeg: return {0, 32};
    case SkinPart::LeftLeg: return {0, 48};
  }
  return {0, 0};
}

float SkinOuterInflate(SkinPart part) { return part == SkinPart::Head ? 0.5f : 0.25f; }

SkinFormat SkinFormatOf(int textureWidth, int textureHeight) {
  return textureHeight * 2 == textureWidth ? SkinFormat::Legacy64x32 : SkinFormat::Modern64x64;
}

namespace {
// The old 64 x 32 layout had no transparency; skins from then with a wholly opaque hat area are
// taken to have no hat, or the hat would hide the face.
bool HasLegacyHat(const Texture& skin) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 32; x < 64; ++x) {
      if (skin.GetPixel(x, skin.height() - 1 - y).a < 128) return true;
    }
  }
  return false;
}
}  // namespace

bool ShowsOuterLayer(const Texture& skin, SkinPart part) {
  if (SkinFormatOf(skin.width(), skin.height()) != SkinFormat::Legacy64x32) return true;
  // The old layout's only outer part is the hat.
  return part == SkinPart::Head && HasLegacyHat(skin);
}

}  // namespace kribble
