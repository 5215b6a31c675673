// The window draws only what changed: a steady scene is drawn once, any change draws it again, what
// an opaque rectangle covers is neither drawn nor a change, and a hidden window draws nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <sstream>

#include "app/rotate.hpp"
#include "engine/gfx/render_texture.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/zoom.hpp"
#include "engine/ui/text.hpp"
#include "main/driver.hpp"
#include "main/window_app.hpp"
#include "tests/engine/window/shared_window_fixture.hpp"
#include "tests/engine/window/scene_parts.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {
namespace {

void SetHeight(Component& c, float height) {
  auto* rect = c.object().GetComponent<LayoutRect>();
  rect->SetSize({rect->size().x, height});
}

void MoveRight(Component& c, float by) {
  auto* rect = c.object().GetComponent<LayoutRect>();
  rect->SetAnchoredPosition(rect->anchoredPosition() + glm::vec2(by, 0));
}

class FrameChanges : public SharedWindowTest {
 protected:
  void SetUp() override {
    // Windows of other tests would cover and expose this one's on a shared display, which is a real
    // reason to draw again and no change of the scene.
    std::string whyNot;
    if (!EnsureOwnDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
    SharedWindowTest::SetUp();
  }
  void TearDown() override {
    if (window_) window_->SetHidden(false);
  }

  // Runs frames and tells how many of them were drawn.
  int DrawnIn(int frames) {
    int drawn = 0;
    for (int i = 0; i < frames; ++i) {
      app_->RunFrame();
      drawn += app_->drewLastFrame() ? 1 : 0;
    }
    return drawn;
  }
  // True once five frames in a row draw nothing. The test display is shared with other window tests,
  // whose windows may expose this one (a real reason to draw again), so a few tries are allowed.
  bool Settles() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (DrawnIn(5) == 0) return true;
    }
    return false;
  }

  // A backdrop, a picture, a text, a video texture and a turning model.
  void BuildScene(const std::function<void(Engine&, SceneObject& canvas)>& more = {}) {
    test_.Build([&](Engine& e) {
      StillScene still = BuildStillScene(e);
      SceneObject& canvas = *still.canvas;
      backdrop_ = still.backdrop;
      picture_ = still.picture;
      label_ = still.label;
      video_ = std::make_shared<RenderTexture>(16, 9);
      video_->Create();
      video_->Fill({10, 20, 30, 255});
      screen_ = &PlaceObject(e, "Video", &canvas, {100, 1000, 320, 180}).AddComponent<RawImage>();
      screen_->SetTexture(video_);
      SceneObject& viewer = PlaceObject(e, "MainCharacterObject", &canvas, {140, 100, 800, 800});
      model_ = &BuildPlayerModel(e, "Model", &viewer, false, SolidTexture(64, 64, {90, 90, 90, 255}));
      if (more) more(e, canvas);
    });
  }

  Image* backdrop_ = nullptr;
  Image* picture_ = nullptr;
  Text* label_ = nullptr;
  RawImage* screen_ = nullptr;
  std::shared_ptr<RenderTexture> video_;
  SceneObject* model_ = nullptr;
};

TEST_F(FrameChanges, ASteadySceneIsDrawnOnceAndEveryChangeDrawsItAgain) {
  BuildScene();
  EXPECT_EQ(DrawnIn(1), 1);
  EXPECT_TRUE(Settles()) << "nothing changed";
  const RenderStats& stats = app_->renderer().stats();
  EXPECT_GE(stats.skippedFrames, 5u);

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a colour", [&] { backdrop_->SetColor({backdrop_->color().r, 0.4f, backdrop_->color().b, backdrop_->color().a}); }},
      {"a fill amount", [&] { picture_->SetFillAmount(0.5f); }},
      {"a picture's pixels", [&] { picture_->picture()->SetPixel(1, 1, {0, 0, 255, 255}); }},
      {"another picture", [&] { picture_->SetPicture(SolidTexture(16, 8, {200, 40, 40, 255})); }},
      {"a text", [&] { label_->SetText("Loading 10 %"); }},
      {"a text's colour", [&] { label_->SetColor({1, 1, 0, 1}); }},
      {"a video frame", [&] { video_->Fill({40, 20, 30, 255}); }},
      {"a place", [&] { MoveRight(*picture_, 10); }},
      {"an object shown", [&] { picture_->object().SetActive(false); }},
      {"the model turned", [&] { model_->SetEulerAngles({0, 30, 0}); }},
      {"the model's skin",
       [&] {
         auto& skin = model_->children()[0]->GetComponent<MeshRenderer>()->material->mainTexture;
         skin->SetPixel(8, 8, {1, 2, 3, 255});
       }},
  };
  for (const Change& c : changes) {
    c.make();
    EXPECT_GE(DrawnIn(3), 1) << c.what;
    EXPECT_TRUE(Settles()) << "still drawing after " << c.what;
  }

  // The window lost its pixels (exposed, resized): drawn again though the scene is the same.
  app_->renderer().Invalidate();
  EXPECT_GE(DrawnIn(3), 1);
  EXPECT_TRUE(Settles());
  window_->Resize(600, 960);
  EXPECT_GE(DrawnIn(3), 1) << "resized";
  EXPECT_TRUE(Settles());
  window_->Resize(540, 960);
  EXPECT_GE(DrawnIn(3), 1);
  EXPECT_TRUE(Settles());
}

// A deferred picture is decoded on the engine's disk lane, not by the frame that first draws it; it
// shows, in one more drawn frame, once its pixels arrive, and after the upload its pixels live on the
// GPU only, shown again without another decode.
TEST_F(FrameChanges, ADeferredPictureIsDecodedAsideAndShowsWhenItArrives) {
  BuildScene();
  ASSERT_TRUE(Settles());
  const std::thread::id drawing = std::this_thread::get_id();
  std::atomic<int> decodes{0};
  std::atomic<bool> decodedByTheFrame{false};
  auto picture = Texture::Deferred({8, 8}, [&] {
    ++decodes;
    if (std::this_thread::get_id() == drawing) decodedByTheFrame = true;
    return Result<DecodedImage>(DecodedImage{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)});
  });
  picture->SetPixelsDroppedOnceUploaded();
  picture_->SetPicture(picture);
  for (int frame = 0; frame < 600 && !picture->pixelsLetGo(); ++frame) {
    app_->RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(picture->pixelsLetGo()) << "uploaded, then let go of";
  EXPECT_EQ(decodes.load(), 1);
  EXPECT_FALSE(decodedByTheFrame.load());
  EXPECT_TRUE(Settles());
  // The picture's middle, in window pixels counted from the bottom.
  auto frame = app_->Capture();
  ASSERT_TRUE(frame.ok()) << frame.error();
  EXPECT_EQ((*frame)->GetPixel(125, 825), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(decodes.load(), 1) << "its GPU copy is what is drawn";

  // A screenshot taken before a picture's pixels arrived waits for them, still decoded aside.
  auto next = Texture::Deferred({8, 8}, [&] {
    if (std::this_thread::get_id() == drawing) decodedByTheFrame = true;
    std::vector<uint8_t> green(8 * 8 * 4, 255);
    for (size_t i = 0; i < green.size(); i += 4) green[i] = green[i + 2] = 0;
    return Result<DecodedImage>(DecodedImage{8, 8, std::move(green)});
  });
  picture_->SetPicture(next);
  auto shot = app_->Capture();
  ASSERT_TRUE(shot.ok()) << shot.error();
  EXPECT_EQ((*shot)->GetPixel(125, 825), (Color32{0, 255, 0, 255}));
  EXPECT_FALSE(decodedByTheFrame.load());
}

TEST_F(FrameChanges, WhatAnOpaqueRectangleCoversIsNeitherDrawnNorAChange) {
  Image* cover = nullptr;
  SceneObject* title = nullptr;
  BuildScene([&](Engine& e, SceneObject& canvas) {
    cover = &PlaceObject(e, "Splash", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>();
    cover->SetColor({0.16f, 0.35f, 0.18f, 1});
    title = &PlaceObject(e, "SplashTitle", &cover->object(), {0, 800, 1080, 200});
    title->AddComponent<Text>().SetText("Kribble");
    title->SetActive(false);
  });
  ASSERT_EQ(DrawnIn(1), 1);
  const RenderStats& stats = app_->renderer().stats();
  EXPECT_EQ(stats.drawCalls, 1) << "only the cover";
  EXPECT_EQ(stats.modelParts, 0);

  uint64_t uploads = stats.textureUploads;
  uint64_t rasterisations = stats.textRasterisations;
  EXPECT_EQ(rasterisations, 0u) << "the text under the cover is not laid out";
  video_->Fill({90, 20, 30, 255});
  label_->SetText("Loading 50 %");
  model_->SetEulerAngles({0, 60, 0});
  EXPECT_EQ(DrawnIn(3), 0) << "changes under the cover show nothing";
  EXPECT_EQ(stats.textureUploads, uploads) << "the video frame behind the cover is not uploaded";
  EXPECT_EQ(stats.textRasterisations, rasterisations);

  struct SeeThrough {
    const char* what;
    std::function<void()> make;
  };
  const SeeThrough seeThrough[] = {
      {"a translucent colour", [&] { cover->SetColor({cover->color().r, cover->color().g, cover->color().b, 0.9f}); }},
      {"a picture with a transparent pixel",
       [&] {
         auto picture = SolidTexture(4, 4, {255, 255, 255, 255});
         picture->SetPixel(2, 2, {255, 255, 255, 0});
         cover->SetPicture(picture);
       }},
      {"smaller than what it was over", [&] { SetHeight(*cover, 1000); }},
  };
  for (const SeeThrough& s : seeThrough) {
    cover->SetColor({cover->color().r, cover->color().g, cover->color().b, 1});
    cover->SetPicture(nullptr);
    SetHeight(*cover, 1920);
    s.make();
    ASSERT_EQ(DrawnIn(1), 1) << s.what;
    EXPECT_GT(stats.drawCalls, 4) << s.what;
  }

  // An opaque picture covers as a plain colour does; the text on it is drawn.
  SetHeight(*cover, 1920);
  cover->SetPicture(SolidTexture(4, 4, {20, 90, 40, 255}));
  title->SetActive(true);
  ASSERT_EQ(DrawnIn(1), 1);
  EXPECT_EQ(stats.drawCalls, 2);
  // A change on a cover of the whole canvas clears nothing under it first; where nothing opaque
  // covers the canvas, what is under the change is cleared before it is drawn again. Either way the
  // frame is the one drawn whole.
  SceneRenderer& renderer = app_->renderer();
  const glm::ivec2 size = window_->framebufferSize();
  for (float alpha : {1.0f, 0.5f}) {
    for (Image* panel : {cover, backdrop_}) panel->SetColor({panel->color().r, panel->color().g, panel->color().b, alpha});
    renderer.Draw(test_.engine(), size);
    ASSERT_TRUE(renderer.DrawIfChanged(test_.engine(), size)) << alpha;
    title->GetComponent<Text>()->SetText(alpha < 1 ? "Kribble 90 %" : "Kribble 10 %");
    ASSERT_TRUE(renderer.DrawIfChanged(test_.engine(), size)) << alpha;
    if (alpha == 1.0f) {
      EXPECT_EQ(stats.drawCalls, 2) << "the cover under the text and the text";
    }
    auto partly = window_->ReadFramebuffer();
    renderer.Draw(test_.engine(), size);
    auto fully = window_->ReadFramebuffer();
    ASSERT_TRUE(partly.ok() && fully.ok());
    EXPECT_TRUE((*partly)->pixels() == (*fully)->pixels()) << alpha;
  }
  for (Image* panel : {cover, backdrop_}) panel->SetColor({panel->color().r, panel->color().g, panel->color().b, 1});
  // The old way draws everything, covered or not.
  app_->renderer().DrawDirect(test_.engine(), window_->framebufferSize());
  EXPECT_GT(stats.drawCalls, 5);
}

// Only the part of the frame that changed is drawn again; the rest stays as it was, and the whole
// looks the same as a frame drawn from scratch.
TEST_F(FrameChanges, WhatChangedIsDrawnAgainAndTheFrameMatchesOneDrawnWhole) {
  BuildScene();
  SceneRenderer& renderer = app_->renderer();
  const RenderStats& stats = renderer.stats();
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"the model turned", [&] { model_->SetEulerAngles({0, 75, 0}); }},
      {"a video frame", [&] { video_->Fill({200, 120, 30, 255}); }},
      {"a picture moved", [&] { MoveRight(*picture_, 40); }},
      {"a text changed", [&] { label_->SetText("Loading 90 %"); }},
  };
  // The first frame goes straight to the window and the first change after it draws the new kept
  // frame whole (shown in the next test); from then on only what changed is drawn.
  renderer.Draw(test_.engine(), window_->framebufferSize());
  for (const Change& c : changes) {
    ASSERT_TRUE(renderer.DrawIfChanged(test_.engine(), window_->framebufferSize())) << c.what;
    int whole = stats.drawCalls;
    c.make();
    ASSERT_TRUE(renderer.DrawIfChanged(test_.engine(), window_->framebufferSize())) << c.what;
    EXPECT_LT(stats.drawCalls, whole) << c.what << ": only what lies in the changed part is drawn";
    auto partly = window_->ReadFramebuffer();
    ASSERT_TRUE(partly.ok());
    renderer.Draw(test_.engine(), window_->framebufferSize());
    auto fully = window_->ReadFramebuffer();
    ASSERT_TRUE(fully.ok());
    EXPECT_TRUE((*partly)->pixels() == (*fully)->pixels()) << c.what;
  }
  // Drawn the old way, straight into the window, it looks the same too.
  renderer.DrawDirect(test_.engine(), window_->framebufferSize());
  auto direct = window_->ReadFramebuffer();
  renderer.Draw(test_.engine(), window_->framebufferSize());
  auto whole = window_->ReadFramebuffer();
  ASSERT_TRUE(direct.ok() && whole.ok());
  EXPECT_TRUE((*direct)->pixels() == (*whole)->pixels());
}

// While only the model turns, the pixels under it are put back as they were drawn, not drawn again:
// the frames stay those of every item drawn straight into the window, over a backdrop of a picture,
// a translucent panel and a text, also when the backdrop changes, in the back buffer kept from frame
// to frame and in the kept offscreen frame.
TEST_F(FrameChanges, WhileOnlyTheModelTurnsWhatLiesUnderItIsPutBackAsItWas) {
  Image* under = nullptr;
  test_.Build([&](Engine& e) {
    StillScene still = BuildStillScene(e);
    auto stripes = SolidTexture(16, 16, {30, 160, 90, 255});
    for (int x = 0; x < 16; x += 4) PaintRect(*stripes, x, 0, 2, 16, {230, 200, 40, 255});
    PaintRect(*stripes, 0, 5, 16, 3, {20, 20, 160, 255});
    under = &PlaceObject(e, "Under", still.canvas, {100, 150, 880, 700}).AddComponent<Image>();
    under->SetPicture(stripes);
    PlaceObject(e, "Panel", still.canvas, {140, 100, 800, 800}).AddComponent<Image>().SetColor({1, 1, 1, 0.2f});
    Text& label = PlaceObject(e, "Caption", still.canvas, {0, 400, 1080, 120}).AddComponent<Text>();
    label.SetText("Forest Friends");
    SceneObject& viewer = PlaceObject(e, "MainCharacterObject", still.canvas, {140, 100, 800, 800});
    model_ = &BuildPlayerModel(e, "Model", &viewer, false, SolidTexture(64, 64, {90, 90, 90, 255}));
  });
  SceneRenderer& renderer = app_->renderer();
  const glm::ivec2 size = window_->framebufferSize();
  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "the back buffer kept" : "the kept offscreen frame");
    renderer.SetBackBufferKept(kept);
    renderer.Draw(test_.engine(), size);
    const PixelRect area = renderer.view().ToPixels({140, 100, 800, 800});
    std::vector<std::vector<uint8_t>> shown;
    int putBack = 0;
    const int kTurns = 8;
    for (int turn = 0; turn < kTurns; ++turn) {
      model_->SetEulerAngles({0, 20.0f * static_cast<float>(turn), 0});
      if (turn == 5) under->SetColor({1, 0.8f, 0.8f, 1});  // what lies under the model changes
      ASSERT_TRUE(renderer.DrawIfChanged(test_.engine(), size)) << turn;
      const RenderStats& stats = renderer.stats();
      // The backdrop put back in one draw, then the model's parts in one draw a layer.
      if (stats.drawCalls <= 3 && stats.modelParts == 12) {
        ++putBack;
        PixelRect damage = renderer.damage();
        EXPECT_LT(damage.width * damage.height, area.width * area.height) << turn << ": only where the model reaches";
      }
      auto frame = window_->ReadFramebuffer();
      ASSERT_TRUE(frame.ok());
      shown.push_back((*frame)->pixels());
    }
    EXPECT_GE(putBack, kTurns - 4) << "the backdrop is kept and put back while it stays the same";
    under->SetColor(Color::White());
    for (int turn = 0; turn < kTurns; ++turn) {
      model_->SetEulerAngles({0, 20.0f * static_cast<float>(turn), 0});
      if (turn == 5) under->SetColor({1, 0.8f, 0.8f, 1});
      renderer.DrawDirect(test_.engine(), size);
      auto whole = window_->ReadFramebuffer();
      ASSERT_TRUE(whole.ok());
      EXPECT_TRUE((*whole)->pixels() == shown[static_cast<size_t>(turn)]) << "turn " << turn;
    }
    under->SetColor(Color::White());
  }
}

// The first frame goes straight to the window; the kept frame made for the first change after it
// must hold the whole picture, not only the part that changed.
TEST_F(FrameChanges, TheFirstChangeAfterTheFirstFrameShowsTheWholeFrame) {
  BuildScene();
  SceneRenderer& renderer = app_->renderer();
  ASSERT_TRUE(renderer.DrawIfChanged(test_.engine(), window_->framebufferSize()));
  label_->SetText("Loading 90 %");
  ASSERT_TRUE(renderer.DrawIfChanged(test_.engine(), window_->framebufferSize()));
  auto changed = window_->ReadFramebuffer();
  ASSERT_TRUE(changed.ok());
  renderer.Draw(test_.engine(), window_->framebufferSize());
  auto whole = window_->ReadFramebuffer();
  ASSERT_TRUE(whole.ok());
  EXPECT_TRUE((*changed)->pixels() == (*whole)->pixels());
}

TEST_F(FrameChanges, AHiddenWindowDrawsNothingAndIsDrawnWhenShownAgain) {
  BuildScene();
  app::Rotate& rotate = model_->AddComponent<app::Rotate>();
  EXPECT_EQ(DrawnIn(3), 3) << "the model turns every frame";
  window_->SetHidden(true);
  EXPECT_FALSE(window_->visible());
  uint64_t drawn = app_->renderer().stats().drawnFrames;
  float angle = rotate.angle.y;
  EXPECT_EQ(DrawnIn(10), 0);
  EXPECT_EQ(app_->renderer().stats().drawnFrames, drawn);
  EXPECT_GT(rotate.angle.y, angle) << "the frames still run";

  // Shown again it is drawn, even when nothing turns.
  rotate.SetEnabled(false);
  window_->SetHidden(false);
  EXPECT_TRUE(window_->visible());
  EXPECT_EQ(DrawnIn(3), 1);
}

// Nothing that could change the picture goes unseen, and a frame in which nothing did builds no draw
// list: each kind of change records the next frame and draws it; the frames after it record nothing.
TEST_F(FrameChanges, AnUnchangedFrameRecordsNothingAndEveryKindOfChangeRecordsAndDraws) {
  ScrollView* scroll = nullptr;
  SceneObject* extra = nullptr;
  BuildScene([&](Engine& e, SceneObject& canvas) {
    SceneObject& list = PlaceObject(e, "List", &canvas, {600, 100, 400, 400});
    list.AddComponent<Image>().SetColor({0.2f, 0.2f, 0.3f, 1});
    scroll = &list.AddComponent<ScrollView>();
    for (int i = 0; i < 4; ++i) {
      auto& entry = PlaceObject(e, "Entry", &list, {0, 300.0f - 200.0f * i, 400, 150}).AddComponent<Image>();
      entry.SetColor({0.9f, 0.3f * i, 0.1f, 1});
    }
    extra = &PlaceObject(e, "Extra", &canvas, {50, 1500, 200, 200});
    extra->AddComponent<Image>().SetColor({0.5f, 0.5f, 0.9f, 1});
    extra->SetActive(false);
  });
  // The viewer records every frame it draws (its meshes mark nothing): it is shown by one change.
  SceneObject& viewer = *model_->parent();
  viewer.SetActive(false);
  SceneRenderer& renderer = app_->renderer();
  const RenderStats& stats = renderer.stats();
  Engine& engine = test_.engine();
  const glm::ivec2 size = window_->framebufferSize();
  ASSERT_TRUE(renderer.DrawIfChanged(engine, size));

  // Whether the next frame records and draws, and the few after it record and draw nothing.
  const auto recordsAndDraws = [&](const char* what) {
    const uint64_t recorded = stats.recordedFrames;
    EXPECT_TRUE(renderer.DrawIfChanged(engine, size)) << what;
    EXPECT_EQ(stats.recordedFrames, recorded + 1) << what;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(renderer.DrawIfChanged(engine, size)) << what;
    EXPECT_EQ(stats.recordedFrames, recorded + 1) << what << ": recorded again though nothing changed";
  };

  auto* entry = &scroll->object().child(1);
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a colour", [&] { backdrop_->SetColor({0.3f, 0.6f, 0.3f, 1}); }},
      {"a fill amount", [&] { picture_->SetFillAmount(0.4f); }},
      {"a picture's pixels", [&] { picture_->picture()->SetPixel(1, 1, {0, 0, 255, 255}); }},
      {"another picture", [&] { picture_->SetPicture(SolidTexture(16, 8, {200, 40, 40, 255})); }},
      {"a picture kept in its aspect", [&] { picture_->SetPreserveAspect(true); }},
      {"a text", [&] { label_->SetText("Loading 20 %"); }},
      {"a text's colour", [&] { label_->SetColor({1, 1, 0, 1}); }},
      {"a text's size", [&] { label_->SetFontSize(60); }},
      {"a text's alignment", [&] { label_->SetAlignment(TextAlignment::Left); }},
      {"a bold text", [&] { label_->SetBold(true); }},
      {"a video frame", [&] { video_->Fill({40, 20, 30, 255}); }},
      {"another video texture", [&] { screen_->SetTexture(SolidTexture(16, 9, {1, 200, 3, 255})); }},
      {"a raw image's colour", [&] { screen_->SetColor({1, 1, 1, 0.5f}); }},
      {"a place", [&] { MoveRight(*picture_, 10); }},
      {"a size", [&] { SetHeight(*picture_, 90); }},
      {"anchors", [&] { entry->GetComponent<LayoutRect>()->SetAnchors({0.1f, 0}, {0.1f, 0}); }},
      {"a pivot", [&] { entry->GetComponent<LayoutRect>()->SetPivot({0.5f, 0.5f}); }},
      {"an object hidden", [&] { picture_->object().SetActive(false); }},
      {"an object shown", [&] { extra->SetActive(true); }},
      {"a parent hidden", [&] { scroll->object().SetActive(false); }},
      {"a parent shown", [&] { scroll->object().SetActive(true); }},
      {"an object added", [&] { PlaceObject(engine, "Added", extra, {0, 0, 50, 50}).AddComponent<Image>(); }},
      {"a component added", [&] { extra->AddComponent<Text>().SetText("new"); }},
      {"a component destroyed", [&] { engine.Destroy(*extra->GetComponent<Text>()); }},
      {"an object destroyed", [&] { engine.Destroy(*extra); }},
      {"drawn over its siblings", [&] { scroll->object().child(0).SetAsLastSibling(); }},
      {"scrolled", [&] { EXPECT_GT(scroll->ScrollBy(80), 0) << "the list scrolls"; }},
      {"a view's insets", [&] { scroll->SetInsets(30, 20); }},
      {"a button under the pointer", [&] { renderer.SetPointerState(&backdrop_->object(), nullptr); }},
      {"a button pressed", [&] { renderer.SetPointerState(&backdrop_->object(), &backdrop_->object()); }},
      {"the pointer gone", [&] { renderer.SetPointerState(nullptr, nullptr); }},
      {"the focus ring", [&] { renderer.SetFocusRing(&scroll->object()); }},
      {"the focus ring gone", [&] { renderer.SetFocusRing(nullptr); }},
      {"a notice", [&] { renderer.SetNotice("Copied to the clipboard"); }},
      {"the notice gone", [&] { renderer.SetNotice(""); }},
      {"the window's pixels lost", [&] { renderer.Invalidate(); }},
  };
  for (const Change& c : changes) {
    c.make();
    recordsAndDraws(c.what);
  }

  // While the viewer shows, its frames are recorded; once it goes, they are not.
  viewer.SetActive(true);
  EXPECT_TRUE(renderer.DrawIfChanged(engine, size)) << "the viewer shown";
  viewer.SetActive(false);
  recordsAndDraws("the viewer hidden");

  // Another size of window: a list of its own.
  const uint64_t recorded = stats.recordedFrames;
  EXPECT_TRUE(renderer.DrawIfChanged(engine, {size.x / 2, size.y / 2}));
  EXPECT_EQ(stats.recordedFrames, recorded + 1);

  // A change that shows nothing is recorded and drawn nowhere: the marks lead to the list, the list
  // to what is drawn.
  ASSERT_TRUE(renderer.DrawIfChanged(engine, size));
  const uint64_t before = stats.recordedFrames;
  label_->object().SetLocalPosition({5, 5, 0});
  EXPECT_FALSE(renderer.DrawIfChanged(engine, size));
  EXPECT_EQ(stats.recordedFrames, before + 1);

  // The engine's own frames with nothing changing record nothing.
  EXPECT_TRUE(Settles());
  const uint64_t settled = stats.recordedFrames;
  EXPECT_EQ(DrawnIn(30), 0);
  EXPECT_EQ(stats.recordedFrames, settled);
}

TEST_F(FrameChanges, FrameStatsTellDrawnAndSkippedFrames) {
  BuildScene();
  std::ostringstream out;
  Driver driver(test_.engine(), out, [this] { app_->RunFrame(); });
  app_->AddVerbs(driver);
  std::istringstream script("frames 2\nframe-stats 4\nframe-stats 3 hidden\nframe-stats 6 paced\n");
  ASSERT_EQ(driver.Run(script), 0) << out.str();
  std::string text = out.str();
  EXPECT_NE(text.find("\"drawnFrames\":0,\"frames\":4,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"skippedFrames\":4,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"drawnFrames\":0,\"frames\":3,"), std::string::npos) << text;
  // Shown again: one frame drawn, then the same frame skipped.
  EXPECT_NE(text.find("\"drawnFrames\":1,\"frames\":6,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"skippedFrames\":5,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"cpuMs\":"), std::string::npos) << text;

  std::ostringstream errorOut;
  Driver failing(test_.engine(), errorOut, [this] { app_->RunFrame(); });
  app_->AddVerbs(failing);
  std::istringstream bad("frame-stats 3 fast\n");
  EXPECT_EQ(failing.Run(bad), 1);
  EXPECT_NE(errorOut.str().find("needs a frame count"), std::string::npos) << errorOut.str();
}

}  // namespace
}  // namespace kribble::testing
