// The windowed app: window input reaches the engine, dragging turns the model, screenshots are written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/rotate.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "main/driver.hpp"
#include "main/window_app.hpp"
#include "tests/engine/window/test_display.hpp"
#include "tests/engine/window/test_scene_parts.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {
namespace {

// Records what the engine's input said in each frame, and pauses.
class InputProbe final : public ComponentOf<InputProbe> {
 public:
  static constexpr const char* kTypeName = "InputProbe";
  int pointerFrames = 0;
  int keyT = 0;
  std::vector<bool> pauses;

 protected:
  void OnUpdate() override {
    pointerFrames += engine().input().pointerPressed() ? 1 : 0;
    keyT += engine().input().keyPressed("T") ? 1 : 0;
  }
  void OnPause(bool paused) override { pauses.push_back(paused); }
};

class WindowAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    if (!EnsureDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
    auto window = SharedTestWindow();
    ASSERT_TRUE(window.ok()) << window.error();
    auto app = WindowApp::Attach(test_.engine(), **window);
    ASSERT_TRUE(app.ok()) << app.error();
    app_ = std::move(*app);
  }

  // Sends a pointer event at a canvas point.
  void Pointer(WindowEvent::Type type, glm::vec2 canvas) {
    const CanvasView& v = app_->renderer().view();
    WindowEvent e;
    e.type = type;
    e.position = {v.offsetX + canvas.x * v.scale, v.framebufferHeight - (v.offsetY + canvas.y * v.scale)};
    app_->HandleEvent(e);
  }
  void Send(WindowEvent::Type type, std::string key = {}) {
    WindowEvent e;
    e.type = type;
    e.key = std::move(key);
    app_->HandleEvent(e);
  }

  TestEngine test_;
  std::unique_ptr<WindowApp> app_;
};

TEST_F(WindowAppTest, PressesClickTheTopmostButtonAndCountAsThePointerPress) {
  int backClicks = 0, frontClicks = 0;
  InputProbe* probe = nullptr;
  SceneObject* cover = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    probe = &canvas.AddComponent<InputProbe>();
    SceneObject& back = PlaceObject(e, "Back", &canvas, {0, 0, 1080, 1920});
    back.AddComponent<Image>();
    back.AddComponent<Button>().AddListener([&] { ++backClicks; });
    SceneObject& front = PlaceObject(e, "Front", &canvas, {100, 100, 400, 200});
    front.AddComponent<Image>();
    front.AddComponent<Button>().AddListener([&] { ++frontClicks; });
    cover = &PlaceObject(e, "Toast", &canvas, {0, 0, 1080, 400});
    cover->AddComponent<Image>();
    cover->SetActive(false);
  });
  app_->RunFrame();

  Pointer(WindowEvent::Type::PointerDown, {200, 150});
  Pointer(WindowEvent::Type::PointerUp, {200, 150});
  EXPECT_EQ(frontClicks, 0) << "clicks wait for the next frame";
  app_->RunFrame();
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 0);
  EXPECT_EQ(probe->pointerFrames, 1);

  Pointer(WindowEvent::Type::PointerDown, {800, 1500});
  app_->RunFrame();
  EXPECT_EQ(backClicks, 1);

  // An image over the buttons takes the press: no click, but still the pointer press.
  cover->SetActive(true);
  app_->RunFrame();
  Pointer(WindowEvent::Type::PointerDown, {200, 150});
  app_->RunFrame();
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 1);
  EXPECT_EQ(probe->pointerFrames, 3);
}

TEST_F(WindowAppTest, KeysReachTheEngineAndWindowFocusPausesTheApp) {
  InputProbe* probe = nullptr;
  test_.Build([&](Engine& e) { probe = &e.CreateObject("Probe").AddComponent<InputProbe>(); });
  Send(WindowEvent::Type::Key, "T");
  app_->RunFrame();
  app_->RunFrame();
  EXPECT_EQ(probe->keyT, 1);

  Send(WindowEvent::Type::Background);
  Send(WindowEvent::Type::Background);  // minimised after losing focus: still one pause
  EXPECT_TRUE(test_->applicationPaused());
  Send(WindowEvent::Type::Foreground);
  EXPECT_FALSE(test_->applicationPaused());
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
}

TEST_F(WindowAppTest, DraggingTheViewerTurnsTheModelWhichTurnsOnByItselfWhenReleased) {
  SceneObject* model = nullptr;
  app::Rotate* rotate = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    SceneObject& viewer = PlaceObject(e, "MainCharacterObject", &canvas, {140, 400, 800, 1200});
    model = &BuildPlayerModel(e, "Model", &viewer, false, SolidTexture(64, 64, {90, 90, 90, 255}));
    rotate = &model->AddComponent<app::Rotate>();
  });
  app_->RunFrame();
  float start = rotate->angle.y;
  EXPECT_NEAR(start, 100.0f / 60.0f, 0.01f);  // turning by itself, 100 degrees a second

  Pointer(WindowEvent::Type::PointerDown, {500, 1000});
  Pointer(WindowEvent::Type::PointerMove, {560, 1000});  // 60 canvas units to the right
  for (int i = 0; i < 30; ++i) app_->RunFrame();
  float held = start + 60 * InputRouter::kDegreesPerUnit;
  EXPECT_NEAR(rotate->angle.y, held, 0.01f) << "held by the hand, time does not turn it";
  EXPECT_NEAR(model->eulerAngles().y, held, 0.01f);

  Pointer(WindowEvent::Type::PointerUp, {560, 1000});
  for (int i = 0; i < 60; ++i) app_->RunFrame();
  EXPECT_NEAR(rotate->angle.y, held + 100.0f, 0.05f);

  // A press outside the viewer's area turns nothing.
  Pointer(WindowEvent::Type::PointerDown, {50, 100});
  Pointer(WindowEvent::Type::PointerMove, {300, 100});
  app_->RunFrame();
  EXPECT_NEAR(rotate->angle.y, held + 100.0f + 100.0f / 60.0f, 0.05f);
}

TEST_F(WindowAppTest, TheScreenshotCommandWritesTheFrameAsPng) {
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Top", &canvas, {0, 960, 1080, 960}).AddComponent<Image>().color = {1, 0, 0, 1};
    PlaceObject(e, "Bottom", &canvas, {0, 0, 1080, 960}).AddComponent<Image>().color = {0, 0, 1, 1};
  });
  auto dir = std::filesystem::temp_directory_path() / ("kribble-shot-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ostringstream out;
  Driver driver(test_.engine(), out, [this] { app_->RunFrame(); });
  app_->AddVerbs(driver);
  std::string path = (dir / "frame.png").string();
  std::istringstream script("frames 2\nscreenshot " + path + "\nframe-stats 3\n");
  ASSERT_EQ(driver.Run(script), 0) << out.str();
  EXPECT_NE(out.str().find("\"reply\":\"screenshot\""), std::string::npos) << out.str();
  // Steady frames of an unchanged scene send nothing to the GPU again.
  EXPECT_NE(out.str().find("\"frames\":3,"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"textureUploads\":0,"), std::string::npos) << out.str();

  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Texture shot(0, 0);
  ASSERT_TRUE(shot.Decode(bytes).ok());
  EXPECT_EQ(shot.width(), 540);
  EXPECT_EQ(shot.height(), 960);
  EXPECT_EQ(shot.GetPixel(270, 900), (Color32{255, 0, 0, 255}));  // y from the bottom: the top half
  EXPECT_EQ(shot.GetPixel(270, 60), (Color32{0, 0, 255, 255}));

  struct Bad {
    const char* line;
    const char* message;
  };
  const Bad bad[] = {{"screenshot", "needs a file path"},
                     {"screenshot /nonexistent-dir/x.png", "cannot write"},
                     {"frame-stats", "needs a frame count"},
                     {"frame-stats 3x", "needs a frame count"},
                     {"frame-stats 99999999999", "needs a frame count"},
                     {"frame-stats 2000000000", "needs a frame count"}};
  for (const Bad& b : bad) {
    std::ostringstream errorOut;
    Driver failing(test_.engine(), errorOut, [this] { app_->RunFrame(); });
    app_->AddVerbs(failing);
    std::istringstream line(b.line);
    EXPECT_EQ(failing.Run(line), 1) << b.line;
    EXPECT_NE(errorOut.str().find(b.message), std::string::npos) << errorOut.str();
  }
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kribble::testing
