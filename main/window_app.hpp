// WindowApp and RunWindowed: Kribble in a desktop window — the frame loop with input and drawing,
// and the driver running its commands with their frames drawn.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/result.hpp"
#include "engine/window/input_router.hpp"
#include "engine/window/renderer_options.hpp"
#include "engine/window/scene_renderer.hpp"
#include "engine/window/window.hpp"
#include "engine/window/window_options.hpp"
#include "main/driver.hpp"

namespace kribble {

namespace app {
class Rotate;
}

class Engine;
class Texture;

class WindowApp {
 public:
  // Opens the window and attaches the renderer as the engine's draw step. The scene may be built
  // before or after.
  static Result<std::unique_ptr<WindowApp>> Open(Engine& engine, const WindowOptions& options,
                                                 RendererOptions rendererOptions = {});
  // On SDL's offscreen video (no display server); frames are drawn only when captured.
  static Result<std::unique_ptr<WindowApp>> OpenOffscreen(Engine& engine, RendererOptions rendererOptions = {});
  // The same on a window that the caller keeps (tests share one).
  static Result<std::unique_ptr<WindowApp>> Attach(Engine& engine, Window& window,
                                                   RendererOptions rendererOptions = {});
  ~WindowApp();
  WindowApp(const WindowApp&) = delete;
  WindowApp& operator=(const WindowApp&) = delete;

  // One frame: window events, the engine's frame, and the frame drawn and shown if it shows
  // something new (never while the window is minimised or hidden).
  void RunFrame();
  // Frames one after the other, or paced at about 60 a second and asleep between them; a negative
  // count runs until the window closes. each hears how long every frame took.
  void RunFrames(int frames, bool paced, const std::function<void(double frameMs)>& each = {});
  // Draws and shows every frame whole, changed or not, seen or not, covered or not, straight into
  // the window: how frames were drawn before (to measure against).
  void SetDrawEveryFrame(bool every) { drawEveryFrame_ = every; }
  // Whether the last frame was drawn and shown.
  bool drewLastFrame() const { return drew_; }
  // Handles an event as if the window had reported it (tests drive input this way). The desktop's
  // own keys come first: F11 and Alt+Enter toggle fullscreen, Ctrl+Q and Ctrl+W close the window.
  void HandleEvent(const WindowEvent& event);
  // Draws the current state again and reads it back, rows from the top.
  Result<std::shared_ptr<Texture>> Capture();
  bool closeRequested() const { return input_.closeRequested(); }

  Window& window() { return *window_; }
  SceneRenderer& renderer() { return renderer_; }
  // `screenshot PATH`: the frame drawn now, encoded and written as a PNG on the disk lane while the
  // driver goes on with the next commands; the reply (deferred) once the file is written.
  Driver::Reply ScreenshotVerb(Driver& driver, std::string_view rest);
  // `frame-stats N [paced] [hidden]`: runs the frames and replies with their times and counts.
  Driver::Reply FrameStatsVerb(CommandWords& words);
  // Adds `screenshot PATH`, and `frame-stats N [paced] [hidden]` which runs N frames (paced: at the
  // loop's rate; hidden: with the window hidden) and reports their times, how many were drawn and
  // the process's CPU time.
  void AddVerbs(Driver& driver);
  // Off: buttons show no hover or pressed state and the cursor stays the arrow, so that scripted runs
  // draw the same frames wherever the desktop's pointer happens to be.
  void ShowPointerStates(bool on) { pointerStates_ = on; }
  // Shows a notice of the platform over the app for a few seconds (the newest replaces the one on
  // show). Safe from any thread.
  void ShowNotice(const std::string& text, std::chrono::milliseconds shownFor = std::chrono::milliseconds(2500));
  // Milliseconds from the start of the process to the first frame shown; negative before it.
  double startToFirstFrameMs() const { return startToFirstFrameMs_; }

 private:
  WindowApp(Engine& engine, std::unique_ptr<Window> owned, Window& window, RendererOptions rendererOptions);
  Status Init(bool drawFrames = true);
  bool HandleDesktopKey(const WindowEvent& event);
  void Draw();
  void HoldModel(bool held);
  void TurnModel(float degrees);

  Engine& engine_;
  std::unique_ptr<Window> owned_;
  Window* window_;
  SceneRenderer renderer_;
  InputRouter input_;
  // While a drag holds the model, its turning components keep the angle the hand gives them.
  struct HeldTurn {
    Ref<app::Rotate> rotate;
    float angleY;
  };
  std::vector<HeldTurn> held_;
  bool holding_ = false;
  bool drew_ = false;
  bool partialPresent_ = false;  // the frame drawn is shown by its damage alone
  bool drawEveryFrame_ = false;
  double startToFirstFrameMs_ = -1;
  bool pointerStates_ = true;
  std::mutex noticeMutex_;
  std::string notice_;
  std::chrono::steady_clock::time_point noticeUntil_;
  // A notice came since the last frame; one is on show. Most frames have neither and take no lock.
  std::atomic<bool> noticeCame_{false};
  bool noticeShown_ = false;
  bool drawsFrames_ = false;
};

// What the caller does with the window once it is open, and just before it closes.
struct WindowRunHooks {
  std::function<void(Driver&)> prepareDriver;  // scripted runs: adds what else the run needs
  std::function<void(WindowApp&)> opened;
  std::function<void(WindowApp&)> closing;
};

// Runs the app in a window. Without a script: until the window is closed. With one: the driver's
// commands, frames drawn, and `screenshot PATH`. Returns the exit code.
int RunWindowed(Engine& engine, const WindowOptions& options, std::istream* script, std::ostream& out,
                const WindowRunHooks& hooks = {});

// How the app scene is drawn: the player model into the mode screen's viewer area.
RendererOptions AppRendererOptions();
// Adds `screenshot PATH` to a headless driver: drawn offscreen, the same picture as in a window.
void AddHeadlessScreenshot(Driver& driver, Engine& engine);

// For the desktop share sheet: puts text on the clipboard while a window is open.
std::function<bool(const std::string&)> ClipboardSetter();
// For the desktop platform's notices: shows them in the window that engine has open, if any; from
// any thread.
std::function<void(const std::string&)> NoticeShower(Engine& engine);

}  // namespace kribble
