#include "engine/window/skin_box.hpp"

namespace kribble {

namespace {

struct Corner {
  float x, y, z;
};

// One face: its corners as the texture shows them (top left, top right, bottom right, bottom left)
// and its rectangle in skin pixels.
void AddFace(std::array<SkinVertex, 36>& out, int& n, const Corner (&c)[4], float u, float v, float w, float h,
             float shade, bool mirror) {
  const float us[4] = {u, u + w, u + w, u};
  const float vs[4] = {v, v, v + h, v + h};
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) {
    float x = mirror ? -c[i].x : c[i].x;
    out[n++] = {x, c[i].y, c[i].z, us[i], vs[i], shade};
  }
}

}  // namespace

std::array<SkinVertex, 36> BuildSkinBox(SkinPart part, bool slimArms, SkinLayer layer, SkinFormat format) {
  glm::ivec3 size = SkinPartSize(part, slimArms);
  glm::ivec2 origin = SkinPartOrigin(part, layer, format);
  float w = static_cast<float>(size.x), h = static_cast<float>(size.y), d = static_cast<float>(size.z);
  float U = static_cast<float>(origin.x), V = static_cast<float>(origin.y);
  // Mirroring the right limb's box in x gives the legacy left limb: its outer side lands at +x.
  bool mirror = format == SkinFormat::Legacy64x32 && (part == SkinPart::LeftArm || part == SkinPart::LeftLeg);

  constexpr float a = 0.5f;
  const Corner front[4] = {{-a, a, a}, {a, a, a}, {a, -a, a}, {-a, -a, a}};
  const Corner right[4] = {{-a, a, -a}, {-a, a, a}, {-a, -a, a}, {-a, -a, -a}};
  const Corner left[4] = {{a, a, a}, {a, a, -a}, {a, -a, -a}, {a, -a, a}};
  const Corner back[4] = {{a, a, -a}, {-a, a, -a}, {-a, -a, -a}, {a, -a, -a}};
  const Corner top[4] = {{-a, a, -a}, {a, a, -a}, {a, a, a}, {-a, a, a}};
  // Like the top, the bottom's front edge is its rectangle's lower row, not its upper one.
  const Corner bottom[4] = {{-a, -a, -a}, {a, -a, -a}, {a, -a, a}, {-a, -a, a}};

  std::array<SkinVertex, 36> out{};
  int n = 0;
  AddFace(out, n, front, U + d, V + d, w, h, 1.0f, mirror);
  AddFace(out, n, right, U, V + d, d, h, 0.8f, mirror);
  AddFace(out, n, left, U + d + w, V + d, d, h, 0.8f, mirror);
  AddFace(out, n, back, U + 2 * d + w, V + d, w, h, 0.9f, mirror);
  AddFace(out, n, top, U + d, V, w, d, 1.0f, mirror);
  AddFace(out, n, bottom, U + d + w, V, w, d, 0.7f, mirror);
  return out;
}

}  // namespace kribble
