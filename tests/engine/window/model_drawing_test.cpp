// The 3D viewer draws the player model's parts as skin-mapped boxes in its area of the screen.
#include <gtest/gtest.h>

#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "tests/engine/window/scene_parts.hpp"
#include "tests/engine/window/window_fixture.hpp"

namespace kribble::testing {
namespace {

constexpr Color32 kBackground{0, 0, 80, 255};
constexpr Color32 kBase{90, 90, 90, 255};
constexpr Color32 kClear{0, 0, 0, 0};
constexpr Rect kArea{140, 400, 800, 1200};

enum class Kind { Legacy, Classic, Slim };

// A skin of one base colour with the given head front, and every arm front in armColor.
std::shared_ptr<Texture> MakeSkin(Kind kind, Color32 headFront, Color32 armColor) {
  int height = kind == Kind::Legacy ? 32 : 64;
  auto skin = SolidTexture(64, height, kBase);
  skin->SetFilter(FilterMode::Point);
  int arm = kind == Kind::Slim ? 3 : 4;
  PaintRect(*skin, 8, 8, 8, 8, headFront);
  PaintRect(*skin, 44, 20, arm, 12, armColor);
  if (kind != Kind::Legacy) {
    PaintRect(*skin, 32, 0, 32, 16, kClear);  // no hat
    PaintRect(*skin, 0, 32, 64, 16, kClear);  // no jacket, sleeves or trousers
    PaintRect(*skin, 48, 48, 16, 16, kClear);
    PaintRect(*skin, 0, 48, 16, 16, kClear);
    PaintRect(*skin, 36, 52, arm, 12, armColor);
  }
  return skin;
}

class ModelDrawing : public WindowFixture {
 protected:
  // A screen background, then the viewer with one model on it.
  SceneObject* BuildViewer(bool slim, std::shared_ptr<Texture> skin) {
    SceneObject* model = nullptr;
    // One scene at a time: what an earlier case built goes first.
    for (const auto& root : test_->roots()) test_->Destroy(*root);
    Frame();
    test_.Build([&](Engine& e) {
      SceneObject& canvas = e.CreateObject("Canvas");
      PlaceObject(e, "Screen", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>().SetColor({0, 0, 80 / 255.0f, 1});
      SceneObject& viewer = PlaceObject(e, "MainCharacterObject", &canvas, kArea);
      model = &BuildPlayerModel(e, "Model", &viewer, slim, std::move(skin));
    });
    Frame();
    return model;
  }

  // The first colour other than the background down the middle column of the viewer.
  Color32 FirstFromTop(const Texture& frame) {
    glm::ivec2 top = ToFramebuffer({kArea.x + kArea.width / 2, kArea.y + kArea.height - 1});
    glm::ivec2 bottom = ToFramebuffer({kArea.x, kArea.y});
    for (int y = top.y; y < bottom.y; ++y) {
      Color32 c = At(frame, top.x, y);
      if (!Near(c, kBackground)) return c;
    }
    return kBackground;
  }

  // The most pixels of a colour in any one row.
  int WidestRow(const Texture& frame, Color32 color, int x0 = 0, int x1 = -1) {
    if (x1 < 0) x1 = frame.width();
    int best = 0;
    for (int y = 0; y < frame.height(); ++y) {
      int n = 0;
      for (int x = x0; x < x1; ++x) n += Near(At(frame, x, y), color) ? 1 : 0;
      best = std::max(best, n);
    }
    return best;
  }
};

TEST_F(ModelDrawing, TheHeadShowsTheSkinOfEveryLayout) {
  struct Case {
    const char* what;
    Kind kind;
    Color32 head;
  };
  const Case cases[] = {
      {"64x32", Kind::Legacy, {200, 40, 40, 255}},
      {"classic", Kind::Classic, {40, 200, 40, 255}},
      {"slim", Kind::Slim, {220, 200, 30, 255}},
  };
  for (const Case& c : cases) {
    BuildViewer(c.kind == Kind::Slim, MakeSkin(c.kind, c.head, {250, 250, 250, 255}));
    auto frame = Capture();
    Color32 first = FirstFromTop(*frame);
    EXPECT_TRUE(Near(first, c.head)) << c.what << ": " << int(first.r) << "," << int(first.g) << "," << int(first.b);
    EXPECT_GT(WidestRow(*frame, c.head), 60) << c.what;
    EXPECT_EQ(renderer_->stats().modelParts, c.kind == Kind::Legacy ? 6 : 12) << c.what;
  }
}

TEST_F(ModelDrawing, SlimArmsAreNarrowerThanClassicOnes) {
  const Color32 arms{250, 120, 0, 255};
  BuildViewer(false, MakeSkin(Kind::Classic, {40, 200, 40, 255}, arms));
  int classic = WidestRow(*Capture(), arms);
  BuildViewer(true, MakeSkin(Kind::Slim, {40, 200, 40, 255}, arms));
  int slim = WidestRow(*Capture(), arms);
  ASSERT_GT(classic, 20);
  // Both arms in view: 2 x 4 against 2 x 3 skin pixels.
  EXPECT_NEAR(static_cast<double>(slim) / classic, 0.75, 0.08) << slim << " vs " << classic;
}

TEST_F(ModelDrawing, LegacyLeftArmsMirrorTheRightOneAndModernOnesHaveTheirOwn) {
  const Color32 rightArm{250, 120, 0, 255};
  const Color32 leftArm{0, 160, 250, 255};
  auto legacy = MakeSkin(Kind::Legacy, {200, 40, 40, 255}, rightArm);
  auto modern = MakeSkin(Kind::Classic, {200, 40, 40, 255}, rightArm);
  PaintRect(*modern, 36, 52, 4, 12, leftArm);

  // The model's left arm is on the right half of the picture.
  BuildViewer(false, legacy);
  auto frame = Capture();
  EXPECT_GT(WidestRow(*frame, rightArm, 270, 540), 10);
  EXPECT_GT(WidestRow(*frame, rightArm, 0, 270), 10);
  BuildViewer(false, modern);
  frame = Capture();
  EXPECT_EQ(WidestRow(*frame, rightArm, 270, 540), 0);
  EXPECT_GT(WidestRow(*frame, leftArm, 270, 540), 10);
  EXPECT_GT(WidestRow(*frame, rightArm, 0, 270), 10);
}

// The outer layer is alpha-tested on both layouts; the old one has only the hat, and an old skin whose
// hat area is wholly opaque (painted before transparency) has none.
TEST_F(ModelDrawing, TheOuterLayerCoversTheInnerWhereItIsOpaque) {
  const Color32 head{40, 200, 40, 255};
  const Color32 hat{250, 0, 250, 255};
  struct Case {
    const char* what;
    Kind kind;
    bool clearHatArea;
    bool hatShown;
    int parts;
  };
  const Case cases[] = {
      {"64x64", Kind::Classic, true, true, 12},
      {"64x32 with a hat", Kind::Legacy, true, true, 7},
      {"64x32 with an opaque hat area", Kind::Legacy, false, false, 6},
  };
  for (const Case& c : cases) {
    auto skin = MakeSkin(c.kind, head, {250, 250, 250, 255});
    if (c.clearHatArea) PaintRect(*skin, 32, 0, 32, 16, kClear);
    PaintRect(*skin, 40, 8, 8, 4, hat);  // the hat's front, top half; the bottom half stays clear
    BuildViewer(false, skin);
    auto frame = Capture();
    if (c.hatShown) {
      EXPECT_TRUE(Near(FirstFromTop(*frame), hat)) << c.what;
      EXPECT_GT(WidestRow(*frame, hat), 60) << c.what;
      EXPECT_GT(WidestRow(*frame, head), 60) << c.what << ": seen through the clear half";
    } else {
      EXPECT_EQ(WidestRow(*frame, hat), 0) << c.what;
      EXPECT_TRUE(Near(FirstFromTop(*frame), head)) << c.what;
    }
    EXPECT_EQ(renderer_->stats().modelParts, c.parts) << c.what;
  }
}

// With the camera's tilt the model leans towards the viewer however far it has turned: the tops of
// the shoulders show from every side, and no face looking down (under the head, the soles) ever does.
TEST_F(ModelDrawing, ATiltedCameraSeesTheHeadFromAboveFromEverySide) {
  RendererOptions options;
  options.viewerTiltDegrees = 10;
  renderer_ = std::make_unique<SceneRenderer>(options);
  ASSERT_TRUE(renderer_->Init().ok());
  const Color32 top{250, 0, 250, 255};
  const Color32 bottom{0, 250, 250, 255};
  auto skin = MakeSkin(Kind::Classic, {40, 200, 40, 255}, {250, 250, 250, 255});
  PaintRect(*skin, 44, 16, 4, 4, top);  // the right arm's top, and the left one's
  PaintRect(*skin, 36, 48, 4, 4, top);
  PaintRect(*skin, 16, 0, 8, 8, bottom);  // under the head
  PaintRect(*skin, 8, 16, 4, 4, bottom);  // the soles
  PaintRect(*skin, 24, 48, 4, 4, bottom);
  SceneObject* model = BuildViewer(false, skin);
  for (float yaw : {0.0f, 45.0f, 90.0f, 135.0f, 180.0f, 270.0f}) {
    model->SetEulerAngles({0, yaw, 0});
    auto frame = Capture();
    int topSeen = 0, bottomSeen = 0;
    for (int y = 0; y < frame->height(); ++y) {
      for (int x = 0; x < frame->width(); ++x) {
        Color32 p = At(*frame, x, y);
        topSeen += (p.r > 100 && p.g < 30 && p.b > 100) ? 1 : 0;
        bottomSeen += (p.r < 30 && p.g > 60 && p.b > 60) ? 1 : 0;
      }
    }
    EXPECT_GT(topSeen, 100) << yaw;
    EXPECT_EQ(bottomSeen, 0) << yaw;
  }
}

TEST_F(ModelDrawing, TheModelTurnsWithItsObjectAndStaysInsideItsArea) {
  const Color32 head{40, 200, 40, 255};
  const Color32 side{0, 0, 250, 255};
  const Color32 back{250, 250, 0, 255};
  auto skin = MakeSkin(Kind::Classic, head, {250, 250, 250, 255});
  PaintRect(*skin, 0, 8, 8, 8, side);  // the head's right side
  PaintRect(*skin, 24, 8, 8, 8, back);
  SceneObject* model = BuildViewer(false, skin);
  struct Case {
    float yaw;
    Color32 seen;
  };
  // Turning by +90 degrees brings the front round to the right and the right side (-x) to the
  // camera; shaded faces are darker.
  const Case cases[] = {{0, head}, {90, {0, 0, 200, 255}}, {180, {225, 225, 0, 255}}};
  for (const Case& c : cases) {
    model->SetEulerAngles({0, c.yaw, 0});
    Color32 first = FirstFromTop(*Capture());
    EXPECT_TRUE(Near(first, c.seen, 4)) << c.yaw << ": " << int(first.r) << "," << int(first.g) << "," << int(first.b);
  }
  // Outside the area only the screen shows, even for a model moved far out of it.
  model->SetLocalPosition({200, 0, 0});
  auto frame = Capture();
  glm::ivec2 below = ToFramebuffer({540, kArea.y - 20});
  glm::ivec2 above = ToFramebuffer({540, kArea.y + kArea.height + 20});
  EXPECT_TRUE(Near(At(*frame, below.x, below.y), kBackground));
  EXPECT_TRUE(Near(At(*frame, above.x, above.y), kBackground));
}

// A window dragged down to almost nothing still draws (texts at a pixel size of 0 or 1, a viewer a
// pixel wide) and comes back whole.
TEST_F(ModelDrawing, TinyWindowsDrawWithoutFaultAndTheModelReturnsAtFullSize) {
  const Color32 head{40, 200, 40, 255};
  BuildViewer(false, MakeSkin(Kind::Classic, head, {250, 250, 250, 255}));
  test_.Build([](Engine& e) {
    SceneObject& label = PlaceObject(e, "Label", nullptr, {0, 1700, 1080, 200});
    Text& text = label.AddComponent<Text>();
    text.SetText("A long label that has to wrap somewhere when the window is narrow");
    text.SetFontSize(90);
  });
  const glm::ivec2 sizes[] = {{1, 1}, {1, 960}, {540, 1}, {3, 7}, {20, 2000}};
  for (glm::ivec2 size : sizes) {
    window_->Resize(size.x, size.y);
    Frame();
    auto frame = Capture();
    EXPECT_EQ(frame->width(), window_->framebufferSize().x) << size.x << "x" << size.y;
  }
  window_->Resize(540, 960);
  Frame();
  auto frame = Capture();
  ASSERT_EQ(frame->width(), 540);
  EXPECT_TRUE(Near(FirstFromTop(*frame), head));
}

}  // namespace
}  // namespace kribble::testing
