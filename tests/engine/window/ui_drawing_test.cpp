// The renderer draws images, raw images and texts where their layout puts them, in hierarchy order.
#include <gtest/gtest.h>

#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "tests/engine/window/scene_parts.hpp"
#include "tests/engine/window/window_fixture.hpp"

namespace kribble::testing {
namespace {

constexpr Color32 kBlack{0, 0, 0, 255};

class UiDrawing : public WindowFixture {};

// Pixels of a row inside a canvas span whose colour is near the given one.
int CountInRow(const Texture& frame, int yFromTop, int x0, int x1, Color32 color) {
  int n = 0;
  for (int x = x0; x < x1; ++x) n += Near(WindowFixture::At(frame, x, yFromTop), color, 8) ? 1 : 0;
  return n;
}

TEST_F(UiDrawing, ImagesShowTheirColourTintedPictureAndFill) {
  Image* bar = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Red", &canvas, {0, 1520, 540, 400}).AddComponent<Image>().SetColor({1, 0, 0, 1});
    // A white picture tinted blue, and a grey picture tinted nothing.
    auto& tinted = PlaceObject(e, "Tinted", &canvas, {540, 1520, 540, 400}).AddComponent<Image>();
    tinted.SetPicture(SolidTexture(4, 4, {255, 255, 255, 255}));
    tinted.SetColor({0, 0, 1, 1});
    PlaceObject(e, "Grey", &canvas, {0, 1000, 1080, 400}).AddComponent<Image>().SetPicture(
        SolidTexture(2, 2, {128, 128, 128, 255}));
    bar = &PlaceObject(e, "Bar", &canvas, {40, 400, 1000, 100}).AddComponent<Image>();
    bar->SetColor({0, 1, 0, 1});
    bar->SetFillAmount(0.5f);
  });
  Frame();
  auto frame = Capture();
  ASSERT_EQ(frame->width(), 540);
  ASSERT_EQ(frame->height(), 960);
  glm::ivec2 red = ToFramebuffer({270, 1720}), blue = ToFramebuffer({810, 1720}), grey = ToFramebuffer({540, 1200});
  EXPECT_TRUE(Near(At(*frame, red.x, red.y), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(At(*frame, blue.x, blue.y), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(At(*frame, grey.x, grey.y), {128, 128, 128, 255}));

  // The bar spans canvas x 40..1040; half filled reaches x 540 (framebuffer 20..270).
  glm::ivec2 row = ToFramebuffer({0, 450});
  int filled = CountInRow(*frame, row.y, 0, 540, {0, 255, 0, 255});
  EXPECT_NEAR(filled, 250, 1);
  EXPECT_TRUE(Near(At(*frame, 21, row.y), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(At(*frame, 272, row.y), kBlack));

  bar->SetFillAmount(1.0f);
  frame = Capture();
  EXPECT_NEAR(CountInRow(*frame, row.y, 0, 540, {0, 255, 0, 255}), 500, 1);
  bar->SetFillAmount(0.0f);
  frame = Capture();
  EXPECT_EQ(CountInRow(*frame, row.y, 0, 540, {0, 255, 0, 255}), 0);
}

TEST_F(UiDrawing, LaterSiblingsAndChildrenDrawOverEarlierOnesAndInactiveOnesNotAtAll) {
  SceneObject* top = nullptr;
  SceneObject* screen = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    screen = &PlaceObject(e, "Screen", &canvas, {0, 0, 1080, 1920});
    screen->AddComponent<Image>().SetColor({0, 0, 1, 1});
    PlaceObject(e, "Child", screen, {0, 0, 540, 1920}).AddComponent<Image>().SetColor({0, 1, 0, 1});
    top = &PlaceObject(e, "Top", &canvas, {0, 0, 270, 1920});
    top->AddComponent<Image>().SetColor({1, 0, 0, 1});
  });
  Frame();
  auto frame = Capture();
  EXPECT_TRUE(Near(At(*frame, 60, 480), {255, 0, 0, 255}));   // top sibling over the screen's child
  EXPECT_TRUE(Near(At(*frame, 200, 480), {0, 255, 0, 255}));  // child over its parent
  EXPECT_TRUE(Near(At(*frame, 400, 480), {0, 0, 255, 255}));

  top->SetAsLastSibling();
  screen->SetAsLastSibling();  // the screen now covers the red strip
  frame = Capture();
  EXPECT_TRUE(Near(At(*frame, 60, 480), {0, 255, 0, 255}));
  screen->SetActive(false);
  frame = Capture();
  EXPECT_TRUE(Near(At(*frame, 60, 480), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(At(*frame, 400, 480), kBlack));
}

TEST_F(UiDrawing, RawImagesShowTheirTexturesPixelsWithPointFiltering) {
  std::shared_ptr<Texture> texture = std::make_shared<Texture>(2, 2);
  texture->SetFilter(FilterMode::Point);
  PaintRect(*texture, 0, 0, 1, 1, {255, 0, 0, 255});    // top left
  PaintRect(*texture, 1, 0, 1, 1, {0, 255, 0, 255});    // top right
  PaintRect(*texture, 0, 1, 1, 1, {0, 0, 255, 255});    // bottom left
  PaintRect(*texture, 1, 1, 1, 1, {255, 255, 0, 255});  // bottom right
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Video", &canvas, {0, 0, 1080, 1920}).AddComponent<RawImage>().SetTexture(texture);
  });
  Frame();
  auto frame = Capture();
  EXPECT_TRUE(Near(At(*frame, 100, 100), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(At(*frame, 440, 100), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(At(*frame, 100, 860), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(At(*frame, 440, 860), {255, 255, 0, 255}));
}

// The horizontal extent of pixels brighter than the background within a row band.
struct Ink {
  int left = 1 << 30, right = -1, count = 0;
};
Ink FindInk(const Texture& frame, int top, int bottom) {
  Ink ink;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      if (WindowFixture::At(frame, x, y).r > 128) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ++ink.count;
      }
    }
  }
  return ink;
}

TEST_F(UiDrawing, TextsAreDrawnAlignedInsideTheirRectangle) {
  Text* text = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    text = &PlaceObject(e, "Label", &canvas, {100, 900, 880, 120}).AddComponent<Text>();
    text->SetText("Tap to Continue");
    text->SetColor({1, 1, 1, 1});
    text->SetFontSize(60);
  });
  // Framebuffer rows of the label: canvas y 900..1020 is 450..510 from the top.
  struct Case {
    TextAlignment alignment;
    int minLeft, maxLeft, minRight, maxRight;
  };
  const Case cases[] = {
      {TextAlignment::Left, 50, 62, 100, 480},
      {TextAlignment::Right, 50, 480, 484, 490},
      {TextAlignment::Center, 60, 260, 280, 480},
  };
  for (const Case& c : cases) {
    text->SetAlignment(c.alignment);
    Frame();
    Ink ink = FindInk(*Capture(), 450, 510);
    EXPECT_GT(ink.count, 200) << "text not drawn";
    EXPECT_GE(ink.left, c.minLeft);
    EXPECT_LE(ink.left, c.maxLeft);
    EXPECT_GE(ink.right, c.minRight);
    EXPECT_LE(ink.right, c.maxRight);
    if (c.alignment == TextAlignment::Center) {
      EXPECT_NEAR((ink.left + ink.right) / 2.0, 270, 4);
    }
  }
  // Nothing drawn outside the label's rows.
  EXPECT_EQ(FindInk(*Capture(), 0, 445).count, 0);
  EXPECT_EQ(FindInk(*Capture(), 515, 960).count, 0);
  text->SetColor({1, 1, 1, 0});
  EXPECT_EQ(FindInk(*Capture(), 450, 510).count, 0);
}

TEST_F(UiDrawing, LongTextsWrapWithinTheWidth) {
  Text* text = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    text = &PlaceObject(e, "Page", &canvas, {200, 400, 680, 1200}).AddComponent<Text>();
    text->SetText("Open the game, find the add-on in the settings and switch it on for the world you play");
    text->SetColor({1, 1, 1, 1});
    text->SetFontSize(50);
  });
  Frame();
  Ink ink = FindInk(*Capture(), 0, 960);
  EXPECT_GT(ink.count, 500);
  EXPECT_GE(ink.left, 100);  // canvas x 200 .. 880 is framebuffer 100 .. 440
  EXPECT_LE(ink.right, 440);
}

TEST_F(UiDrawing, SteadyFramesUploadAndRasteriseNothing) {
  std::shared_ptr<Texture> picture = SolidTexture(8, 8, {10, 20, 30, 255});
  Text* text = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Picture", &canvas, {0, 0, 1080, 960}).AddComponent<Image>().SetPicture(picture);
    text = &PlaceObject(e, "Label", &canvas, {0, 960, 1080, 200}).AddComponent<Text>();
    text->SetText("Loading  50 %");
  });
  Frame();
  RenderStats first = renderer_->stats();
  EXPECT_EQ(first.textureUploads, 1u);
  EXPECT_EQ(first.textRasterisations, 1u);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(renderer_->stats().textureUploads, first.textureUploads);
  EXPECT_EQ(renderer_->stats().textRasterisations, first.textRasterisations);

  picture->SetPixel(0, 0, {255, 255, 255, 255});
  text->SetText("Loading  51 %");
  Frame();
  Frame();
  EXPECT_EQ(renderer_->stats().textureUploads, first.textureUploads + 1);
  EXPECT_EQ(renderer_->stats().textRasterisations, first.textRasterisations + 1);
  // A text shown again after a change back is still cached.
  text->SetText("Loading  50 %");
  Frame();
  EXPECT_EQ(renderer_->stats().textRasterisations, first.textRasterisations + 1);
}

TEST_F(UiDrawing, TheCanvasIsLetterboxedInAWiderWindow) {
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    // A row short of the whole canvas, so that it gives the bars no colour of its own.
    PlaceObject(e, "All", &canvas, {0, 0, 1080, 1919}).AddComponent<Image>().SetColor({1, 1, 1, 1});
    // Far outside the canvas: clipped.
    PlaceObject(e, "Outside", &canvas, {-2000, 0, 1900, 1920}).AddComponent<Image>().SetColor({1, 0, 0, 1});
  });
  window_->Resize(800, 960);
  Frame();
  auto frame = Capture();
  ASSERT_EQ(frame->width(), 800);
  EXPECT_TRUE(Near(At(*frame, 60, 480), kBlack));    // bar
  EXPECT_TRUE(Near(At(*frame, 740, 480), kBlack));   // bar
  EXPECT_TRUE(Near(At(*frame, 400, 480), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(At(*frame, 131, 480), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(At(*frame, 128, 480), kBlack));
}

TEST_F(UiDrawing, TheBarsBesideTheCanvasTakeTheColourOfTheScreenOnShow) {
  SceneObject* second = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "First", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>().SetColor({0.2f, 0.4f, 0.6f, 1});
    second = &PlaceObject(e, "Second", &canvas, {0, 0, 1080, 1920});
    second->AddComponent<Image>().SetColor({0.6f, 0.2f, 0.2f, 1});
    second->SetActive(false);
    // A translucent panel over the whole canvas leaves the screen's colour to the bars.
    PlaceObject(e, "Dim", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>().SetColor({0, 0, 0, 0.5f});
  });
  window_->Resize(800, 960);
  Frame();
  auto frame = Capture();
  EXPECT_TRUE(Near(At(*frame, 60, 480), {51, 102, 153, 255}));
  EXPECT_TRUE(Near(At(*frame, 740, 480), {51, 102, 153, 255}));
  // Another screen on show: the bars follow it in the next frame drawn.
  second->SetActive(true);
  Frame();
  frame = Capture();
  EXPECT_TRUE(Near(At(*frame, 60, 480), {153, 51, 51, 255}));
  EXPECT_TRUE(Near(At(*frame, 740, 480), {153, 51, 51, 255}));
}

// A screen's colour over the whole canvas is left to the clear that comes before it; that holds only
// while the clear puts exactly the pixels that the rectangle program would.
TEST_F(UiDrawing, AScreenLeftToTheClearShowsThePixelsItsRectangleWould) {
  const Color colours[] = {
      {0.16f, 0.35f, 0.18f, 1}, {0.11f, 0.13f, 0.17f, 1}, {0.18f, 0.21f, 0.27f, 1}, {0.78f, 0.81f, 0.86f, 1},
      // Halfway between two byte values, just below and just above, and the ends.
      {127.5f / 255, 0.5f / 255, 254.5f / 255, 1}, {127.49f / 255, 63.51f / 255, 191.5f / 255, 1},
      {0, 1, 1.0f / 255, 1}, {0.999f, 0.001f, 0.501f, 1}, {0.3f, 0.6f, 0.9f, 1}};
  SceneObject* last = nullptr;
  for (const Color& colour : colours) {
    SCOPED_TRACE(::testing::Message() << colour.r << " " << colour.g << " " << colour.b);
    if (last) last->SetActive(false);
    test_.Build([&](Engine& e) {
      SceneObject& canvas = e.CreateObject("Canvas");
      last = &canvas;
      PlaceObject(e, "Screen", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>().SetColor(colour);
      // Over something else, the same colour is drawn by the rectangle program.
      PlaceObject(e, "Other", &canvas, {0, 0, 540, 1920}).AddComponent<Image>().SetColor({0.5f, 0.5f, 0.5f, 1});
      PlaceObject(e, "Again", &canvas, {0, 0, 270, 1920}).AddComponent<Image>().SetColor(colour);
    });
    Frame();
    auto frame = Capture();
    const Color32 drawn = At(*frame, 60, 480), cleared = At(*frame, 400, 480);
    EXPECT_TRUE(Near(drawn, {static_cast<uint8_t>(colour.r * 255 + 0.5f), static_cast<uint8_t>(colour.g * 255 + 0.5f),
                             static_cast<uint8_t>(colour.b * 255 + 0.5f), 255}, 1));
    EXPECT_EQ(cleared, drawn);
    EXPECT_EQ(renderer_->stats().drawCalls, 3) << "the screen counts as drawn";
  }
}

}  // namespace
}  // namespace kribble::testing
