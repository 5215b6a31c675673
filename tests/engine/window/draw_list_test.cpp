// The draw list without a GL context: what a scene records, what an opaque rectangle hides, where two
// frames differ, how a clip bounds an item, and which layers a skin's model shows.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/draw_list.hpp"
#include "tests/engine/window/scene_parts.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {
namespace {

constexpr glm::ivec2 kWindow{540, 960};
constexpr BackendTexture kWhite = 7;

// Lays texts out as 10 pixels a character, one line of the pixel size, each text once.
class FakeBackend final : public DrawBackend {
 public:
  BackendTexture white() const override { return kWhite; }
  std::optional<LaidOutText> LayOut(TextMeasure&, const TextRequest& request, Color, float scale) override {
    const std::string_view text = request.text;
    laidOut.emplace_back(text);
    if (text.empty()) return std::nullopt;
    auto [it, added] = serials.try_emplace(std::string(text), serials.size() + 1);
    const int width = static_cast<int>(text.size()) * 10;
    return LaidOutText{100, width, static_cast<int>(std::lround(request.fontSize * scale)), it->second,
                       inkInset, inkInset > 0 ? width - inkInset : 0};
  }
  int inkInset = 0;  // columns on each side that show nothing
  std::vector<std::string> laidOut;
  std::map<std::string, uint64_t> serials;
};

class DrawListTest : public ::testing::Test {
 protected:
  DrawListTest() : recorder_(options_, backend_) {}

  // A backdrop, a picture and a label; the cover, when asked for, is drawn over all three.
  void Build(bool withCover, Color coverColor = {0, 0, 0, 1}, std::shared_ptr<Texture> coverPicture = nullptr,
             Rect coverRect = {0, 0, 1080, 1920}) {
    test_ = std::make_unique<TestEngine>();
    test_->Build([&](Engine& e) {
      StillScene still = BuildStillScene(e);
      SceneObject& canvas = *still.canvas;
      backdrop_ = still.backdrop;
      picture_ = still.picture;
      label_ = still.label;
      if (withCover) {
        cover_ = &PlaceObject(e, "Cover", &canvas, coverRect).AddComponent<Image>();
        cover_->SetColor(coverColor);
        cover_->SetPicture(std::move(coverPicture));
      }
    });
  }

  DrawList Frame() {
    DrawList list;
    recorder_.Record(test_->engine(), kWindow, list);
    recorder_.Cull(list);
    return list;
  }

  static std::vector<bool> Culled(const DrawList& list) {
    std::vector<bool> culled;
    for (const DrawItem& item : list.items) culled.push_back(item.culled);
    return culled;
  }

  std::unique_ptr<TestEngine> test_;
  RendererOptions options_;
  FakeBackend backend_;
  DrawRecorder recorder_;
  Image* backdrop_ = nullptr;
  Image* picture_ = nullptr;
  Text* label_ = nullptr;
  Image* cover_ = nullptr;
};

TEST_F(DrawListTest, RecordsTheSceneInHierarchyOrderWithTextsLaidOutInPlace) {
  Build(false);
  DrawList list = Frame();
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0].backendTexture, kWhite);
  EXPECT_EQ(list.items[1].texture, picture_->picture());
  EXPECT_EQ(list.items[1].version, picture_->picture()->version());
  const DrawItem& text = list.items[2];
  EXPECT_EQ(text.pendingText, nullptr);
  EXPECT_EQ(text.backendTexture, 100u);
  EXPECT_NE(text.textSerial, 0u);
  // 150 pixels wide at half scale: 300 canvas units, centred in the label's rectangle.
  EXPECT_FLOAT_EQ(text.rect.width, 300);
  EXPECT_FLOAT_EQ(text.rect.x, 100 + (800 - 300) / 2.0f);
  EXPECT_EQ(backend_.laidOut, std::vector<std::string>{"Tap to Continue"});
  EXPECT_EQ(Culled(list), (std::vector<bool>{false, false, false}));
}

TEST_F(DrawListTest, ATextIsDrawnOverTheColumnsItsGlyphsTake) {
  Build(false);
  const DrawItem whole = Frame().items[2];
  backend_.inkInset = 20;
  const DrawItem inked = Frame().items[2];
  // 20 pixels at half scale: 40 canvas units off each side, the same part of the picture where it was.
  EXPECT_FLOAT_EQ(inked.rect.x, whole.rect.x + 40);
  EXPECT_FLOAT_EQ(inked.rect.width, whole.rect.width - 80);
  EXPECT_FLOAT_EQ(inked.rect.y, whole.rect.y);
  EXPECT_FLOAT_EQ(inked.rect.height, whole.rect.height);
  EXPECT_FLOAT_EQ(inked.uv.x, 20.0f / 150);
  EXPECT_FLOAT_EQ(inked.uv.z, 130.0f / 150);
  EXPECT_EQ(inked.uv.y, whole.uv.y);
  EXPECT_EQ(inked.uv.w, whole.uv.w);
}

TEST_F(DrawListTest, OnlyWhatAnOpaqueRectangleWhollyCoversIsCulled) {
  auto translucent = SolidTexture(4, 4, {0, 0, 0, 255});
  translucent->SetPixel(1, 1, {0, 0, 0, 254});
  struct Case {
    const char* name;
    Color color;
    std::shared_ptr<Texture> picture;
    Rect rect;
    std::vector<bool> culled;  // backdrop, picture, label, cover
  } cases[] = {
      {"opaque colour over everything", {0, 0, 0, 1}, nullptr, {0, 0, 1080, 1920}, {true, true, true, false}},
      {"opaque picture over everything", {1, 1, 1, 1}, SolidTexture(4, 4, {9, 9, 9, 255}), {0, 0, 1080, 1920},
       {true, true, true, false}},
      {"one translucent pixel", {1, 1, 1, 1}, translucent, {0, 0, 1080, 1920}, {false, false, false, false}},
      {"translucent colour", {0, 0, 0, 0.99f}, nullptr, {0, 0, 1080, 1920}, {false, false, false, false}},
      {"over the picture only", {0, 0, 0, 1}, nullptr, {50, 1450, 400, 400}, {false, true, false, false}},
      {"over part of the picture", {0, 0, 0, 1}, nullptr, {150, 1450, 400, 400}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(true, c.color, c.picture, c.rect);
    backend_.laidOut.clear();
    DrawList list = Frame();
    EXPECT_EQ(Culled(list), c.culled);
    // A hidden text costs no layout.
    EXPECT_EQ(backend_.laidOut.size(), c.culled[2] ? 0u : 1u);
  }
}

TEST_F(DrawListTest, DamageIsWhereTheFramesDiffer) {
  Build(false);
  DrawList before = Frame();
  const PixelRect all{0, 0, kWindow.x, kWindow.y};

  DrawList same = Frame();
  EXPECT_TRUE(Empty(Damage(same, before)));

  picture_->SetColor({1, 1, 1, 0.5f});
  DrawList tinted = Frame();
  PixelRect damage = Damage(tinted, before);
  EXPECT_TRUE(Same(damage, Bounds(tinted.view, tinted.items[1]))) << damage.x << "," << damage.y;
  EXPECT_LT(damage.width * damage.height, all.width * all.height / 10);

  // The picture's texture changing in place shows as its version.
  picture_->picture()->SetPixel(0, 0, {0, 0, 0, 255});
  DrawList repainted = Frame();
  EXPECT_TRUE(Same(Damage(repainted, tinted), Bounds(repainted.view, repainted.items[1])));

  label_->SetText("Loading");
  DrawList relabelled = Frame();
  PixelRect textDamage = Damage(relabelled, repainted);
  EXPECT_TRUE(Same(textDamage, Union(Bounds(relabelled.view, relabelled.items[2]),
                                     Bounds(repainted.view, repainted.items[2]))));

  // More or fewer items, another window size, or nothing known on screen: everything.
  picture_->object().SetActive(false);
  DrawList fewer = Frame();
  EXPECT_TRUE(Same(Damage(fewer, relabelled), all));
  DrawList resized;
  recorder_.Record(test_->engine(), {600, 960}, resized);
  recorder_.Cull(resized);
  EXPECT_TRUE(Same(Damage(resized, fewer), {0, 0, 600, 960}));
  DrawList unknown = Frame();
  unknown.valid = false;
  EXPECT_TRUE(Same(Damage(Frame(), unknown), all));
}

// Two changes far apart are drawn apart, so that the pixels between them are left alone; near ones
// cost less drawn together. Either way the rectangles cover exactly the one damage rectangle's
// changes, and a frame that changed everywhere is one whole rectangle.
TEST_F(DrawListTest, ChangesFarApartAreDamagedApartAndNearOnesTogether) {
  struct Case {
    const char* name;
    glm::vec2 label;  // the label's place, its text centred 400 to the right; the picture's is 100, 1500
    size_t rects;
  } cases[] = {
      {"far apart", {100, 200}, 2},
      {"over each other", {-250, 1550}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(false);
    label_->object().GetComponent<LayoutRect>()->SetAnchoredPosition(c.label);
    DrawList before = Frame();
    picture_->SetColor({1, 1, 1, 0.5f});
    label_->SetText("Loading");
    DrawList after = Frame();
    std::vector<PixelRect> rects;
    DamageRects(after, before, rects);
    ASSERT_EQ(rects.size(), c.rects);
    const PixelRect picture = Bounds(after.view, after.items[1]);
    const PixelRect label = Union(Bounds(after.view, after.items[2]), Bounds(before.view, before.items[2]));
    PixelRect all;
    for (const PixelRect& r : rects) all = Union(all, r);
    EXPECT_TRUE(Same(all, Union(picture, label)));
    EXPECT_TRUE(Same(all, Damage(after, before)));
    if (c.rects == 2) {
      EXPECT_TRUE(Same(rects[0], picture));
      EXPECT_TRUE(Same(rects[1], label));
    }
  }
  Build(false);
  DrawList before = Frame();
  picture_->object().SetActive(false);
  std::vector<PixelRect> rects;
  DamageRects(Frame(), before, rects);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_TRUE(Same(rects[0], {0, 0, kWindow.x, kWindow.y}));
  DamageRects(Frame(), Frame(), rects);
  EXPECT_TRUE(rects.empty());
}

TEST_F(DrawListTest, AFillingBarDamagesOnlyBetweenItsOldAndNewEnds) {
  Build(false);
  struct Case {
    const char* name;
    float before, after;  // fill amounts of the picture, 300 wide from x = 100
    float widthAfter;     // the picture's width afterwards: drawn over another width, all of it moves
  } cases[] = {
      {"growing", 0.25f, 0.26f, 300},
      {"shrinking", 0.8f, 0.5f, 300},
      {"full", 0.9f, 1, 300},
      {"growing and stretched", 0.25f, 0.5f, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& layout = *picture_->object().GetComponent<LayoutRect>();
    layout.SetSize({300, 300});
    picture_->SetFillAmount(c.before);
    DrawList before = Frame();
    picture_->SetFillAmount(c.after);
    layout.SetSize({c.widthAfter, 300});
    DrawList after = Frame();
    const PixelRect damage = Damage(after, before);
    PixelRect expected = Union(Bounds(after.view, after.items[1]), Bounds(before.view, before.items[1]));
    if (c.widthAfter == 300) {
      const float from = 100 + 300 * std::min(c.before, c.after), to = 100 + 300 * std::max(c.before, c.after);
      expected = Bounds(after.view, DrawItem{.rect = {from, 1500, to - from, 300}});
    }
    EXPECT_TRUE(Same(damage, expected)) << damage.x << "+" << damage.width << " where " << expected.x << "+"
                                        << expected.width;
  }
}

TEST_F(DrawListTest, ChangesUnderAnOpaqueCoverAreNoDamage) {
  Build(true);
  DrawList before = Frame();
  picture_->SetColor({0, 0, 1, 1});
  label_->SetText("Loading");
  EXPECT_TRUE(Empty(Damage(Frame(), before)));
  cover_->SetColor({0, 0, 0, 0.5f});
  PixelRect all{0, 0, kWindow.x, kWindow.y};
  EXPECT_TRUE(Same(Damage(Frame(), before), all)) << "the uncovered items appear";
}

TEST_F(DrawListTest, AClipBoundsWhatAnItemTouchesAndWhatItCovers) {
  Build(true, {0, 0, 0, 1}, nullptr, {100, 1500, 300, 300});
  DrawList list;
  recorder_.Record(test_->engine(), kWindow, list);
  ASSERT_EQ(list.items.size(), 4u);
  // The cover seen only through a window below the picture: it hides nothing of the picture, and
  // the label, wholly outside its own window, shows nothing.
  list.items[3].clip = {100, 1500, 300, 100};
  list.items[2].clip = {0, 0, 1080, 1000};
  recorder_.Cull(list);
  EXPECT_EQ(Culled(list), (std::vector<bool>{false, false, true, false}));
  PixelRect bounds = Bounds(list.view, list.items[3]);
  EXPECT_TRUE(Same(bounds, list.view.ToPixels({100, 1500, 300, 100})));

  // A change of a clip is a change of the frame, bounded by both clips.
  DrawList before = list;
  list.items[3].clip = {100, 1600, 300, 100};
  PixelRect damage = Damage(list, before);
  EXPECT_TRUE(Same(damage, list.view.ToPixels({100, 1500, 300, 200})));
}

TEST_F(DrawListTest, TheModelShowsTheOuterLayerWhereTheSkinHasOne) {
  auto legacyOpaque = SolidTexture(64, 32, {90, 90, 90, 255});
  auto legacyHat = SolidTexture(64, 32, {90, 90, 90, 255});
  PaintRect(*legacyHat, 40, 0, 8, 8, {0, 0, 0, 0});
  struct Case {
    const char* name;
    std::shared_ptr<Texture> skin;
    size_t parts;
  } cases[] = {
      {"modern skin: both layers of every part", SolidTexture(64, 64, {90, 90, 90, 255}), 12},
      {"old skin with a hat", legacyHat, 7},
      {"old skin with its hat area filled in", legacyOpaque, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_ = std::make_unique<TestEngine>();
    test_->Build([&](Engine& e) {
      SceneObject& canvas = e.CreateObject("Canvas");
      SceneObject& viewer = PlaceObject(e, "MainCharacterObject", &canvas, {140, 100, 800, 800});
      BuildPlayerModel(e, "Model", &viewer, false, c.skin);
    });
    DrawRecorder recorder(options_, backend_);
    DrawList list;
    recorder.Record(test_->engine(), kWindow, list);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].kind, DrawItem::Kind::Model);
    EXPECT_EQ(list.items[0].partCount, c.parts);
    EXPECT_EQ(list.parts.size(), c.parts);
    ASSERT_NE(recorder.drawnViewer(), nullptr);
    EXPECT_EQ(recorder.drawnViewer()->name(), "MainCharacterObject");
    EXPECT_TRUE(Same(recorder.viewerArea(), {140, 100, 800, 800}));
  }
}

TEST_F(DrawListTest, ATurningModelDamagesOnlyWhereItsBoxesReachOverTheSameBackdrop) {
  Image* under = nullptr;
  SceneObject* model = nullptr;
  test_ = std::make_unique<TestEngine>();
  test_->Build([&](Engine& e) {
    StillScene still = BuildStillScene(e);  // its picture and label lie above the viewer
    under = &PlaceObject(e, "Under", still.canvas, {100, 150, 880, 700}).AddComponent<Image>();
    under->SetColor({0.5f, 0.5f, 0.9f, 0.5f});
    SceneObject& viewer = PlaceObject(e, "MainCharacterObject", still.canvas, {140, 100, 800, 800});
    model = &BuildPlayerModel(e, "Model", &viewer, false, SolidTexture(64, 64, {90, 90, 90, 255}));
  });
  auto pass = [](const DrawList& list) {
    for (size_t i = 0; i < list.items.size(); ++i) {
      if (list.items[i].kind == DrawItem::Kind::Model) return i;
    }
    return list.items.size();
  };
  DrawList before = Frame();
  const size_t m = pass(before);
  ASSERT_LT(m, before.items.size());
  const PixelRect area = before.items[m].scissor;
  const PixelRect reach = Bounds(before.view, before.items[m]);
  EXPECT_TRUE(Inside(reach, area));
  EXPECT_LT(reach.width * reach.height, area.width * area.height / 2) << "a man-shaped model is narrow";

  model->SetEulerAngles({0, 60, 0});
  DrawList turned = Frame();
  ASSERT_EQ(pass(turned), m);
  PixelRect damage = Damage(turned, before);
  EXPECT_TRUE(Same(damage, Union(reach, Bounds(turned.view, turned.items[m]))));
  EXPECT_TRUE(Inside(damage, area));
  EXPECT_FALSE(Same(damage, reach)) << "turned, it reaches elsewhere";

  // The backdrop: what lies under the pass and touches its area, in order; the same while only the
  // model turns, another once something under it changes.
  Backdrop first, second;
  FindBackdrop(before, m, first);
  FindBackdrop(turned, m, second);
  ASSERT_TRUE(first.valid);
  ASSERT_EQ(first.items.size(), 2u);
  EXPECT_EQ(first.items[0].backendTexture, kWhite);  // the whole canvas's backdrop
  EXPECT_TRUE(first.items[1].color == under->color());
  EXPECT_TRUE(Same(first.rect, area));
  EXPECT_TRUE(Same(first, second));
  under->SetColor({0.5f, 0.5f, 0.9f, 0.6f});
  DrawList tinted = Frame();
  Backdrop third;
  FindBackdrop(tinted, m, third);
  EXPECT_FALSE(Same(third, second));
  DrawList resized;
  recorder_.Record(test_->engine(), {600, 960}, resized);
  recorder_.Cull(resized);
  FindBackdrop(resized, pass(resized), second);
  EXPECT_FALSE(Same(second, third)) << "another window size";
  // Only a model pass has a backdrop.
  FindBackdrop(tinted, 0, second);
  EXPECT_FALSE(second.valid);
}

}  // namespace
}  // namespace kribble::testing
