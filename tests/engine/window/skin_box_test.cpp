// Body part boxes map their faces onto the player skin layout.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/window/skin_box.hpp"

namespace kribble {
namespace {

// Edges in texels of the layout, with v growing downwards, so v0 is the upper edge.
struct FaceRect {
  float u0, v0, u1, v1;
};

// The texture rectangle of the face whose vertices all lie on a given side of the unit box.
FaceRect FaceOn(const std::array<SkinVertex, 36>& box, int axis, float side) {
  // Starts inside out so that the first vertex replaces all four edges. If no face lies on the
  // asked side it stays that way, with u0 greater than u1.
  FaceRect r{1e9f, 1e9f, -1e9f, -1e9f};
  for (int face = 0; face < 6; ++face) {
    bool on = true;
    for (int i = 0; i < 6; ++i) {
      const SkinVertex& v = box[static_cast<size_t>(face * 6 + i)];
      float c = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
      // Exact comparison works because 0.5 and -0.5 have exact float values; the box's corners
      // must be precisely those. A neighbouring face shares only an edge with this side, so some
      // of its six vertices turn the flag off.
      on = on && c == side;
    }
    if (!on) continue;
    for (int i = 0; i < 6; ++i) {
      const SkinVertex& v = box[static_cast<size_t>(face * 6 + i)];
      r = {std::min(r.u0, v.u), std::min(r.v0, v.v), std::max(r.u1, v.u), std::max(r.v1, v.v)};
    }
  }
  return r;
}

// Non-fatal checks, so one run reports every edge that is off. The values are whole texels and are
// compared exactly.
void ExpectRect(FaceRect r, FaceRect want, const char* what) {
  EXPECT_EQ(r.u0, want.u0) << what;
  EXPECT_EQ(r.v0, want.v0) << what;
  EXPECT_EQ(r.u1, want.u1) << what;
  EXPECT_EQ(r.v1, want.v1) << what;
}

TEST(SkinBox, FacesOfEveryPartComeFromTheLayout) {
  struct Case {
    const char* what;
    SkinPart part;
    bool slim;
    SkinLayer layer;
    SkinFormat format;
    FaceRect front, top, rightSide;
  };
  const auto modern = SkinFormat::Modern64x64;
  // The rectangles follow from the part's size. The head is 8 each way: its right side takes u 0
  // to 8, the front follows at 8 to 16, and the top sits above the front at v 0 to 8. The hat is
  // the same shape 32 further right, the jacket is the body 16 further down. A slim arm narrows
  // the front from 44 to 48 down to 44 to 47, while its side, which shows depth, keeps its 4.
  const Case cases[] = {
      {"head", SkinPart::Head, false, SkinLayer::Inner, modern, {8, 8, 16, 16}, {8, 0, 16, 8}, {0, 8, 8, 16}},
      {"hat", SkinPart::Head, false, SkinLayer::Outer, modern, {40, 8, 48, 16}, {40, 0, 48, 8}, {32, 8, 40, 16}},
      {"body", SkinPart::Body, false, SkinLayer::Inner, modern, {20, 20, 28, 32}, {20, 16, 28, 20}, {16, 20, 20, 32}},
      {"jacket", SkinPart::Body, false, SkinLayer::Outer, modern, {20, 36, 28, 48}, {20, 32, 28, 36}, {16, 36, 20, 48}},
      {"right arm", SkinPart::RightArm, false, SkinLayer::Inner, modern, {44, 20, 48, 32}, {44, 16, 48, 20}, {40, 20, 44, 32}},
      {"slim right arm", SkinPart::RightArm, true, SkinLayer::Inner, modern, {44, 20, 47, 32}, {44, 16, 47, 20}, {40, 20, 44, 32}},
      {"left arm", SkinPart::LeftArm, false, SkinLayer::Inner, modern, {36, 52, 40, 64}, {36, 48, 40, 52}, {32, 52, 36, 64}},
      {"left sleeve", SkinPart::LeftArm, false, SkinLayer::Outer, modern, {52, 52, 56, 64}, {52, 48, 56, 52}, {48, 52, 52, 64}},
      {"right leg", SkinPart::RightLeg, false, SkinLayer::Inner, modern, {4, 20, 8, 32}, {4, 16, 8, 20}, {0, 20, 4, 32}},
      {"left leg", SkinPart::LeftLeg, false, SkinLayer::Inner, modern, {20, 52, 24, 64}, {20, 48, 24, 52}, {16, 52, 20, 64}},
      {"left trousers", SkinPart::LeftLeg, false, SkinLayer::Outer, modern, {4, 52, 8, 64}, {4, 48, 8, 52}, {0, 52, 4, 64}},
  };
  for (const Case& c : cases) {
    auto box = BuildSkinBox(c.part, c.slim, c.layer, c.format);
    // Axis 2 at +0.5 is the front (+z), axis 1 at +0.5 the top (+y), and axis 0 at -0.5 the
    // model's right side (-x).
    ExpectRect(FaceOn(box, 2, 0.5f), c.front, c.what);
    ExpectRect(FaceOn(box, 1, 0.5f), c.top, c.what);
    ExpectRect(FaceOn(box, 0, -0.5f), c.rightSide, c.what);
  }
}

// Within each face the texture runs the way the skin layout unfolds the box: the front's left column
// is the model's right (-x), and the top and bottom both have their front edge at the bottom row of
// their rectangle, as both sit above the front face in the texture.
TEST(SkinBox, FacesAreNeitherMirroredNorUpsideDown) {
  // A box axis (0 is x, 1 is y, 2 is z) and whether the texture coordinate grows with it (1) or
  // against it (-1).
  struct Axis {
    int index;
    float sign;
  };
  struct Case {
    const char* face;
    int axis;
    float side;
    Axis u, v;  // the box axis along which u (v) grows from 0 to 1 across the face
  };
  // For the front, u is {0, 1}: x -0.5 gives 0 and x 0.5 gives 1. Its v is {1, -1}: the upper
  // edge, y 0.5, gives 0. The back has u against x, because seen from behind the model's left is
  // on the left.
  const Case cases[] = {
      {"front", 2, 0.5f, {0, 1}, {1, -1}},   {"back", 2, -0.5f, {0, -1}, {1, -1}},
      {"right", 0, -0.5f, {2, 1}, {1, -1}},  {"left", 0, 0.5f, {2, -1}, {1, -1}},
      {"top", 1, 0.5f, {0, 1}, {2, 1}},      {"bottom", 1, -0.5f, {0, 1}, {2, 1}},
  };
  auto coordinate = [](const SkinVertex& vertex, int axis) { return axis == 0 ? vertex.x : axis == 1 ? vertex.y : vertex.z; };
  for (SkinPart part : {SkinPart::Head, SkinPart::Body, SkinPart::RightArm, SkinPart::LeftLeg}) {
    for (SkinLayer layer : {SkinLayer::Inner, SkinLayer::Outer}) {
      auto box = BuildSkinBox(part, false, layer, SkinFormat::Modern64x64);
      for (const Case& c : cases) {
        FaceRect r = FaceOn(box, c.axis, c.side);
        // Fatal, because the division below needs a width and height above zero; it also stops
        // here when no face was found on that side.
        ASSERT_LT(r.u0, r.u1) << c.face;
        ASSERT_LT(r.v0, r.v1) << c.face;
        int seen = 0;
        for (size_t face = 0; face < 6; ++face) {
          auto first = box.begin() + static_cast<std::ptrdiff_t>(face * 6);
          bool on = std::all_of(first, first + 6, [&](const SkinVertex& v) { return coordinate(v, c.axis) == c.side; });
          if (!on) continue;
          for (auto vertex = first; vertex != first + 6; ++vertex, ++seen) {
            // Scales the vertex's place in the face's rectangle to 0 to 1. Corners come out as
            // exactly 0 or 1, as the numerator is then zero or equal to the divisor, so exact
            // comparison holds for widths of 4 and 8 alike.
            float u = (vertex->u - r.u0) / (r.u1 - r.u0), v = (vertex->v - r.v0) / (r.v1 - r.v0);
            EXPECT_EQ(u, coordinate(*vertex, c.u.index) * c.u.sign + 0.5f) << c.face << " of part " << static_cast<int>(part);
            EXPECT_EQ(v, coordinate(*vertex, c.v.index) * c.v.sign + 0.5f) << c.face << " of part " << static_cast<int>(part);
          }
        }
        // One face of two triangles. With none the checks above would pass without testing
        // anything, and 12 would mean two faces on the same side.
        EXPECT_EQ(seen, 6) << c.face;
      }
    }
  }
}

// Compares vertex by vertex, so both limbs must list their vertices in matching order: where the
// right limb has x -0.5, the left has 0.5 with the same u and v.
TEST(SkinBox, LegacyLeftLimbsMirrorTheRightOnes) {
  for (auto [left, right] : {std::pair{SkinPart::LeftArm, SkinPart::RightArm}, std::pair{SkinPart::LeftLeg, SkinPart::RightLeg}}) {
    auto l = BuildSkinBox(left, false, SkinLayer::Inner, SkinFormat::Legacy64x32);
    auto r = BuildSkinBox(right, false, SkinLayer::Inner, SkinFormat::Legacy64x32);
    for (size_t i = 0; i < l.size(); ++i) {
      EXPECT_EQ(l[i].x, -r[i].x);
      EXPECT_EQ(l[i].u, r[i].u);
      EXPECT_EQ(l[i].v, r[i].v);
    }
    // The outer side of the left limb (+x) shows the right limb's outer side.
    ExpectRect(FaceOn(l, 0, 0.5f), FaceOn(r, 0, -0.5f), "outer side");
  }
}

// The shape decides, not the size: 128 by 64 is twice as wide as high and so legacy like 64 by 32,
// while the taller than wide 64 by 128 counts as modern. Slim arms lose one pixel of width only.
TEST(SkinBox, FormatComesFromTheTextureShape) {
  EXPECT_EQ(SkinFormatOf(64, 32), SkinFormat::Legacy64x32);
  EXPECT_EQ(SkinFormatOf(128, 64), SkinFormat::Legacy64x32);
  EXPECT_EQ(SkinFormatOf(64, 64), SkinFormat::Modern64x64);
  EXPECT_EQ(SkinFormatOf(64, 128), SkinFormat::Modern64x64);
  EXPECT_EQ(SkinPartSize(SkinPart::LeftArm, true), glm::ivec3(3, 12, 4));
  EXPECT_EQ(SkinPartSize(SkinPart::LeftArm, false), glm::ivec3(4, 12, 4));
}

}  // namespace
}  // namespace kribble
