// The windowed app: window input reaches the engine, dragging turns the model, screenshots are written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "app/rotate.hpp"
#include "engine/core/background_task.hpp"
#include "engine/storage/storage.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/zoom.hpp"
#include "main/driver.hpp"
#include "main/window_app.hpp"
#include "tests/engine/window/shared_window_fixture.hpp"
#include "tests/engine/window/xvfb_display.hpp"
#include "tests/engine/window/scene_parts.hpp"
#include "tests/engine/window/x11_window.hpp"
#include "tests/support/gate.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {
namespace {

// Records what the engine's input said in each frame, and pauses.
class InputProbe final : public ComponentOf<InputProbe> {
 public:
  static constexpr const char* kTypeName = "InputProbe";
  int pointerFrames = 0;
  int keyT = 0;
  int keyEscape = 0;
  std::vector<bool> pauses;

 protected:
  void OnUpdate() override {
    pointerFrames += engine().input().pointerPressed() ? 1 : 0;
    keyT += engine().input().keyPressed("T") ? 1 : 0;
    keyEscape += engine().input().keyPressed("ESCAPE") ? 1 : 0;
  }
  void OnPause(bool paused) override { pauses.push_back(paused); }
};

class WindowAppTest : public SharedWindowTest {
 protected:
  void SetUp() override {
    // Other tests' windows on a shared display send this one real pointer and focus events, which
    // move a drag, light a button or pause the app in the middle of a step.
    std::string whyNot;
    if (!EnsureOwnDisplay(whyNot)) GTEST_SKIP() << "window tests skipped: " << whyNot;
    SharedWindowTest::SetUp();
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

TEST_F(WindowAppTest, TheWheelAndAPinchZoomTheViewerUnderThePointer) {
  Zoom* zoom = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Back", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>().SetColor({0, 0, 0, 1});
    SceneObject& viewer = PlaceObject(e, "MainCharacterObject", &canvas, {140, 400, 800, 1200});
    zoom = &viewer.AddComponent<Zoom>();
    BuildPlayerModel(e, "Model", &viewer, false, SolidTexture(64, 64, {90, 90, 90, 255}));
  });
  const auto modelPixels = [&] {
    auto frame = app_->Capture();
    EXPECT_TRUE(frame.ok());
    int n = 0;
    for (int y = 0; y < (*frame)->height(); ++y) {
      for (int x = 0; x < (*frame)->width(); ++x) n += (*frame)->GetPixel(x, y).r > 20 ? 1 : 0;
    }
    return n;
  };
  app_->RunFrame();
  const int before = modelPixels();
  ASSERT_GT(before, 1000);
  Pointer(WindowEvent::Type::PointerMove, {540, 1000});
  WindowEvent wheel;
  wheel.type = WindowEvent::Type::Wheel;
  wheel.amount = 2;  // two notches away from the user: in
  app_->HandleEvent(wheel);
  EXPECT_FLOAT_EQ(zoom->value(), Zoom::kWheelStep * Zoom::kWheelStep);
  app_->RunFrame();
  EXPECT_GT(modelPixels(), before * 1.3) << "drawn larger";
  // Over something else the wheel leaves the viewer alone.
  Pointer(WindowEvent::Type::PointerMove, {540, 200});
  app_->HandleEvent(wheel);
  EXPECT_FLOAT_EQ(zoom->value(), Zoom::kWheelStep * Zoom::kWheelStep);
  WindowEvent pinch;
  pinch.type = WindowEvent::Type::Pinch;
  pinch.amount = -0.5f;  // the fingers close: out, down to the bound
  app_->HandleEvent(pinch);
  app_->HandleEvent(pinch);
  EXPECT_FLOAT_EQ(zoom->value(), Zoom::kMin);
}

// A button answers the pointer: lighter under it, darker while pressed, with the hand cursor over it.
TEST_F(WindowAppTest, ButtonsShowHoverAndPressedStatesAndTheHandCursor) {
  const Color grey{0.5f, 0.5f, 0.5f, 1};
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Screen", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>().SetColor({0, 0, 0, 1});
    SceneObject& button = PlaceObject(e, "Button", &canvas, {100, 100, 400, 200});
    button.AddComponent<Image>().SetColor(grey);
    button.AddComponent<Button>();
    PlaceObject(e, "Picture", &canvas, {600, 100, 400, 200}).AddComponent<Image>().SetColor(grey);
  });
  app_->RunFrame();  // whatever the window had queued goes first
  auto shade = [this] {
    auto frame = app_->Capture();
    EXPECT_TRUE(frame.ok());
    // Both rectangles, 100 canvas units above the bottom: the button and the plain picture.
    const CanvasView& v = app_->renderer().view();
    int y = static_cast<int>(v.offsetY + 200 * v.scale);
    return std::pair<int, int>{(*frame)->GetPixel(static_cast<int>(v.offsetX + 300 * v.scale), y).r,
                               (*frame)->GetPixel(static_cast<int>(v.offsetX + 800 * v.scale), y).r};
  };
  struct Step {
    const char* what;
    WindowEvent::Type type;
    glm::vec2 at;
    int lowest, highest;  // the button's red channel; the picture stays at 128
    bool hand;
  };
  const Step steps[] = {
      {"pointer elsewhere", WindowEvent::Type::PointerMove, {540, 1500}, 126, 130, false},
      {"over the picture", WindowEvent::Type::PointerMove, {800, 200}, 126, 130, false},
      {"over the button", WindowEvent::Type::PointerMove, {300, 200}, 140, 180, true},
      {"pressed", WindowEvent::Type::PointerDown, {300, 200}, 60, 110, true},
      {"pressed, pointer moved off", WindowEvent::Type::PointerMove, {540, 1500}, 60, 110, false},
      {"released elsewhere", WindowEvent::Type::PointerUp, {540, 1500}, 126, 130, false},
      {"back over it", WindowEvent::Type::PointerMove, {300, 200}, 140, 180, true},
      {"pointer left the window", WindowEvent::Type::PointerLeft, {0, 0}, 126, 130, false},
  };
  for (const Step& step : steps) {
    // The display's own pointer, wherever it stands, may still send this window a real enter or leave
    // (as it maps under it), so a step may be tried again.
    for (int attempt = 1;; ++attempt) {
      if (step.type == WindowEvent::Type::PointerLeft) {
        Send(step.type);
      } else {
        Pointer(step.type, step.at);
      }
      app_->RunFrame();
      auto [button, picture] = shade();
      const bool hand = app_->window().handCursor();
      if (attempt < 3 && (button < step.lowest || button > step.highest || hand != step.hand)) continue;
      EXPECT_GE(button, step.lowest) << step.what;
      EXPECT_LE(button, step.highest) << step.what;
      EXPECT_NEAR(picture, 128, 2) << step.what;
      EXPECT_EQ(hand, step.hand) << step.what;
      break;
    }
  }
}

// Escape is the phone's back key: the marked button of what is on top gets the click, and the key
// still reaches the app.
TEST_F(WindowAppTest, EscapePressesTheBackButtonOnShow) {
  int backClicks = 0, closeClicks = 0, otherClicks = 0;
  SceneObject *screen = nullptr, *panel = nullptr;
  InputProbe* probe = nullptr;
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    auto button = [&](const char* name, SceneObject* parent, Rect rect, bool backKey, int& clicks) {
      SceneObject& object = PlaceObject(e, name, parent, rect);
      object.AddComponent<Image>();
      Button& b = object.AddComponent<Button>();
      b.backKey = backKey;
      b.AddListener([&clicks] { ++clicks; });
    };
    screen = &PlaceObject(e, "Screen", &canvas, {0, 0, 1080, 1920});
    button("Back", screen, {0, 1800, 200, 100}, true, backClicks);
    button("Other", screen, {300, 1800, 200, 100}, false, otherClicks);
    panel = &PlaceObject(e, "Panel", &canvas, {0, 0, 1080, 1920});
    button("Close", panel, {400, 400, 200, 100}, true, closeClicks);
    panel->SetActive(false);
    probe = &canvas.AddComponent<InputProbe>();
  });
  struct Step {
    const char* what;
    bool screenOn, panelOn;
    int back, close;  // clicks so far
  };
  const Step steps[] = {
      {"the screen's Back", true, false, 1, 0},
      {"the open panel's Close, not the screen's Back", true, true, 1, 1},
      {"nothing marked on show: nothing", false, false, 1, 1},
  };
  for (const Step& step : steps) {
    screen->SetActive(step.screenOn);
    panel->SetActive(step.panelOn);
    app_->RunFrame();
    Send(WindowEvent::Type::Key, "ESCAPE");
    app_->RunFrame();
    EXPECT_EQ(backClicks, step.back) << step.what;
    EXPECT_EQ(closeClicks, step.close) << step.what;
  }
  EXPECT_EQ(otherClicks, 0);
  EXPECT_EQ(probe->keyEscape, 3) << "the key reaches the app as well";
}

// The desktop platform's notice shows over the app in a dark strip near the top, and goes.
TEST_F(WindowAppTest, PlatformNoticesShowOverEverythingAndGo) {
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Screen", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>().SetColor({0.2f, 0.6f, 0.2f, 1});
  });
  auto strip = [this] {
    auto frame = app_->Capture();
    EXPECT_TRUE(frame.ok());
    // Rows 40 to 120 from the top (canvas 1840 down to 1680), where the notice lies.
    int dark = 0, white = 0;
    for (int y = 40; y < 120; ++y) {
      for (int x = 0; x < (*frame)->width(); ++x) {
        Color32 p = (*frame)->GetPixel(x, (*frame)->height() - 1 - y);
        dark += (p.r < 15 && p.g < 15 && p.b < 15) ? 1 : 0;
        white += (p.r > 220 && p.g > 220 && p.b > 220) ? 1 : 0;
      }
    }
    return std::pair<int, int>{dark, white};
  };
  app_->RunFrame();
  EXPECT_EQ(strip(), (std::pair<int, int>{0, 0}));
  NoticeShower(test_.engine())("Copied to the clipboard");
  app_->RunFrame();
  auto [dark, white] = strip();
  EXPECT_GT(dark, 5000) << "the strip";
  EXPECT_GT(white, 300) << "the text";
  // A newer notice replaces it, and it goes when its time is up.
  app_->ShowNotice("Could not open the link", std::chrono::milliseconds(100));
  app_->RunFrame();
  EXPECT_GT(strip().first, 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  app_->RunFrame();
  EXPECT_EQ(strip(), (std::pair<int, int>{0, 0}));
}

// What the window system is told about the window: xprop reads it back from the X server.
std::string WindowProperties() {
  unsigned long id = CurrentX11Window();
  if (id == 0) return {};
  std::string command = "xprop -id " + std::to_string(id) + " _NET_WM_ICON WM_NORMAL_HINTS 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST_F(WindowAppTest, TheWindowCarriesTheAppsIconAndAMinimumSize) {
  auto bytes = Storage::ReadAll(std::string(KRIBBLE_SOURCE_DIR) + "/assets/icon.png");
  ASSERT_TRUE(bytes.ok());
  Texture icon(0, 0);
  ASSERT_TRUE(icon.Decode(*bytes).ok());
  Window& window = app_->window();
  window.SetIcon(icon);
  window.SetMinimumSize(270, 480);
  std::string properties = WindowProperties();
  if (properties.empty() || properties.find("not found") != std::string::npos) {
    GTEST_SKIP() << "no X11 window or no xprop: " << properties;
  }
  EXPECT_NE(properties.find("Icon (64 x 64)"), std::string::npos) << properties;
  EXPECT_NE(properties.find("minimum size: 270 by 480"), std::string::npos) << properties;
  window.Resize(100, 100);
  EXPECT_EQ(window.framebufferSize(), glm::ivec2(270, 480));
  // The other tests' windows may be as small as they like.
  window.SetMinimumSize(1, 1);
  window.Resize(540, 960);
}

TEST_F(WindowAppTest, TheScreenshotCommandWritesTheFrameAsPng) {
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Top", &canvas, {0, 960, 1080, 960}).AddComponent<Image>().SetColor({1, 0, 0, 1});
    PlaceObject(e, "Bottom", &canvas, {0, 0, 1080, 960}).AddComponent<Image>().SetColor({0, 0, 1, 1});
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

// The picture is encoded and written on the disk lane: the next commands' frames go on while the lane
// is busy, the screenshot runs no frame of its own, and its reply comes once the file is there.
TEST_F(WindowAppTest, TheScreenshotIsWrittenWhileFramesGoOnAndRepliedOnceWritten) {
  test_.Build([&](Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    PlaceObject(e, "Top", &canvas, {0, 0, 1080, 1920}).AddComponent<Image>().SetColor({0, 1, 0, 1});
  });
  auto dir = std::filesystem::temp_directory_path() / ("kribble-shot-held-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "frame.png").string();
  Gate disk;
  BackgroundTask<bool> held = RunInBackground(test_.engine(), BackgroundLane::Disk, [&disk] { return disk.Wait(); });
  std::ostringstream out;
  int frames = 0;
  Driver driver(test_.engine(), out, [&] {
    app_->RunFrame();
    if (++frames == 5) {
      EXPECT_FALSE(std::filesystem::exists(path)) << "written while the disk lane was held";
      EXPECT_EQ(out.str().find("\"reply\":\"screenshot\""), std::string::npos) << "replied before the file was written";
      disk.Open();
    }
  });
  app_->AddVerbs(driver);
  std::istringstream script("screenshot " + path + "\nframes 10\n");
  ASSERT_EQ(driver.Run(script), 0) << out.str();
  EXPECT_EQ(frames, 10);
  EXPECT_NE(out.str().find("\"reply\":\"screenshot\""), std::string::npos) << out.str();
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Texture shot(0, 0);
  ASSERT_TRUE(shot.Decode(bytes).ok());
  EXPECT_EQ(shot.GetPixel(270, 480), (Color32{0, 255, 0, 255}));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kribble::testing
