#include "main/window_app.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <future>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <json/value.h>

#include "app/rotate.hpp"
#include "engine/core/background_task.hpp"
#include "engine/core/class_wide.hpp"
#include "engine/core/engine.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/ui/keyboard_focus.hpp"
#include "engine/storage/storage.hpp"
#include "main/driver.hpp"
#include "main/thread_cpu.hpp"

namespace kribble {

namespace {
double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The window that an engine's platform notices go to: one at a time. Notices may come from other
// threads and after the window or the engine is gone, so the notice shower shares the slot.
struct ShownWindow {
  std::mutex mutex;
  WindowApp* window = nullptr;
};
const ClassWide<std::shared_ptr<ShownWindow>> shownWindowOf;

std::shared_ptr<ShownWindow>& ShownWindowOf(Engine& engine) {
  std::shared_ptr<ShownWindow>& shown = shownWindowOf(engine);
  if (!shown) shown = std::make_shared<ShownWindow>();
  return shown;
}

// Since the kernel started the process, loading its libraries included (to the clock tick the kernel
// counts in); -1 when it cannot be read.
double MillisecondsSinceProcessStart() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces; the fields after it do not.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // starttime is the 22nd field; the state after the name is the 3rd.
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return -1;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  double started = static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - started;
}

double CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Swap intervals are not honoured everywhere; the loop keeps to about 60 frames a second itself.
constexpr auto kFrame = std::chrono::microseconds(16667);
}  // namespace

namespace {

// The frame neither reads nor decodes a picture file: that happens on the engine's disk lane.
RendererOptions DecodingAside(Engine& engine, RendererOptions options) {
  if (!options.decodeAside) {
    options.decodeAside = [&engine](const std::shared_ptr<Texture>& texture) { DecodeAside(engine, texture); };
  }
  return options;
}

}  // namespace

WindowApp::WindowApp(Engine& engine, std::unique_ptr<Window> owned, Window& window, RendererOptions rendererOptions)
    : engine_(engine), owned_(std::move(owned)), window_(&window),
      renderer_(DecodingAside(engine, std::move(rendererOptions))), input_(engine) {}

Result<std::unique_ptr<WindowApp>> WindowApp::Open(Engine& engine, const WindowOptions& options,
                                                   RendererOptions rendererOptions) {
  auto window = Window::Open(options);
  if (!window) return Error{window.error()};
  Window& borrowed = **window;
  std::unique_ptr<WindowApp> app(new WindowApp(engine, std::move(*window), borrowed, std::move(rendererOptions)));
  if (Status s = app->Init(); !s) return Error{s.error()};
  return app;
}

Result<std::unique_ptr<WindowApp>> WindowApp::OpenOffscreen(Engine& engine, RendererOptions rendererOptions) {
  WindowOptions options;
  options.offscreen = true;
  options.vsync = false;
  auto window = Window::Open(options);
  if (!window) return Error{window.error()};
  Window& borrowed = **window;
  std::unique_ptr<WindowApp> app(new WindowApp(engine, std::move(*window), borrowed, std::move(rendererOptions)));
  // Frames are not drawn: a capture draws the frame it shows.
  if (Status s = app->Init(/*drawFrames=*/false); !s) return Error{s.error()};
  return app;
}

Result<std::unique_ptr<WindowApp>> WindowApp::Attach(Engine& engine, Window& window, RendererOptions rendererOptions) {
  std::unique_ptr<WindowApp> app(new WindowApp(engine, nullptr, window, std::move(rendererOptions)));
  if (Status s = app->Init(); !s) return Error{s.error()};
  return app;
}

Status WindowApp::Init(bool drawFrames) {
  if (Status s = renderer_.Init(); !s) return s;
  drawsFrames_ = drawFrames;
  if (!drawFrames) return Status::Ok();
  engine_.SetDrawHook([this] { Draw(); });
  input_.SetViewerDrag([this](float degrees) { TurnModel(degrees); }, [this](bool held) { HoldModel(held); });
  if (!window_->iconError().empty()) engine_.log().Warning(window_->iconError());
  ShownWindow& shown = *ShownWindowOf(engine_);
  std::lock_guard lock(shown.mutex);
  shown.window = this;
  return Status::Ok();
}

WindowApp::~WindowApp() {
  {
    ShownWindow& shown = *ShownWindowOf(engine_);
    std::lock_guard lock(shown.mutex);
    if (shown.window == this) shown.window = nullptr;
  }
  if (drawsFrames_) engine_.SetDrawHook(nullptr);
}

void WindowApp::ShowNotice(const std::string& text, std::chrono::milliseconds shownFor) {
  {
    std::lock_guard lock(noticeMutex_);
    notice_ = text;
    noticeUntil_ = std::chrono::steady_clock::now() + shownFor;
  }
  noticeCame_.store(true, std::memory_order_release);
}

void WindowApp::HandleEvent(const WindowEvent& event) {
  if (event.type == WindowEvent::Type::Key && HandleDesktopKey(event)) return;
  input_.Handle(event, renderer_);
}

bool WindowApp::HandleDesktopKey(const WindowEvent& event) {
  const bool enter = event.key == "RETURN" || event.key == "KEYPAD ENTER";
  if (event.key == "F11" || (event.alt && enter)) {
    window_->ToggleFullscreen();
    return true;
  }
  if (event.ctrl && (event.key == "Q" || event.key == "W")) {
    WindowEvent close;
    close.type = WindowEvent::Type::CloseRequested;
    input_.Handle(close, renderer_);
    return true;
  }
  return false;
}

void WindowApp::RunFrame() {
  window_->PollEvents([this](const WindowEvent& e) { HandleEvent(e); });
  drew_ = false;
  engine_.RunFrame();
  if (!drew_) return;
  if (partialPresent_) {
    if (!window_->PresentRegions(renderer_.drawnRects())) renderer_.Invalidate();
  } else {
    window_->Present();
  }
  if (startToFirstFrameMs_ < 0) startToFirstFrameMs_ = MillisecondsSinceProcessStart();
}

void WindowApp::RunFrames(int frames, bool paced, const std::function<void(double frameMs)>& each) {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  for (int i = 0; frames < 0 || i < frames; i += frames < 0 ? 0 : 1) {
    if (frames < 0 && closeRequested()) break;
    auto start = Clock::now();
    RunFrame();
    if (each) each(Milliseconds(Clock::now() - start));
    if (!paced) continue;
    next += kFrame;
    auto now = Clock::now();
    // Asleep until the next frame is due: waiting costs nothing.
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else {
      next = now;
    }
  }
}

void WindowApp::Draw() {
  // After the frame's updates, so the hand's angle wins over the turning for this frame.
  for (HeldTurn& h : held_) {
    if (!h.rotate) continue;
    h.rotate->angle.y = h.angleY;
    h.rotate->object().SetEulerAngles(h.rotate->angle);
  }
  // What is under the pointer may have changed with the frame, also while the pointer stood still.
  SceneObject* hovered = pointerStates_ ? input_.HoveredButton(renderer_) : nullptr;
  renderer_.SetPointerState(hovered, pointerStates_ ? input_.pressedButton() : nullptr);
  KeyboardFocus& focus = KeyboardFocus::Of(engine_);
  renderer_.SetFocusRing(focus.ringVisible() ? focus.focused() : nullptr);
  window_->SetHandCursor(hovered != nullptr);
  if (noticeShown_ || noticeCame_.load(std::memory_order_acquire)) {
    noticeCame_.store(false, std::memory_order_relaxed);
    std::lock_guard lock(noticeMutex_);
    if (!notice_.empty() && std::chrono::steady_clock::now() >= noticeUntil_) notice_.clear();
    renderer_.SetNotice(notice_);
    noticeShown_ = !notice_.empty();
  }
  if (drawEveryFrame_) {
    renderer_.DrawDirect(engine_, window_->framebufferSize());
    partialPresent_ = false;
    drew_ = true;
    return;
  }
  // Nobody sees a minimised or hidden window; what it showed is gone once it comes back.
  if (!window_->visible()) {
    renderer_.Invalidate();
    renderer_.ShowNothing();
    return;
  }
  if (window_->TakeRedrawRequest()) renderer_.Invalidate();
  partialPresent_ = window_->keepsBackBuffer();
  renderer_.SetBackBufferKept(partialPresent_);
  drew_ = renderer_.DrawIfChanged(engine_, window_->framebufferSize());
}

void WindowApp::HoldModel(bool held) {
  held_.clear();
  holding_ = held;
  SceneObject* viewer = renderer_.drawnViewer();
  if (!held || !viewer) return;
  std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    if (auto* rotate = o.GetComponent<app::Rotate>()) held_.push_back({Ref<app::Rotate>(rotate), rotate->angle.y});
    for (const auto& child : o.children()) collect(*child);
  };
  collect(*viewer);
}

void WindowApp::TurnModel(float degrees) {
  for (HeldTurn& h : held_) h.angleY += degrees;
}

Result<std::shared_ptr<Texture>> WindowApp::Capture() {
  renderer_.Draw(engine_, window_->framebufferSize());
  return window_->ReadFramebuffer();
}

namespace {

Status WritePng(const Texture& frame, const std::string& path) {
  auto png = frame.EncodePng();
  if (!png) return Error{"screenshot: " + png.error()};
  // Atomically, so a reader never sees half a picture.
  if (!Storage::WriteAll(path, std::span<const uint8_t>(*png))) return Error{"screenshot: cannot write " + path};
  return Status::Ok();
}

}  // namespace

Driver::Reply WindowApp::ScreenshotVerb(Driver& driver, std::string_view rest) {
  if (rest.empty()) return Error{"screenshot needs a file path"};
  std::string path(rest);
  std::shared_ptr<Texture> frame = TRY(Capture());
  const glm::ivec2 size = window_->framebufferSize();
  Json::Value reply(Json::objectValue);
  reply["reply"] = "screenshot";
  reply["path"] = path;
  reply["size"].append(size.x);
  reply["size"].append(size.y);
  // Encoded and written on the disk lane while the next commands run; the reply comes once the file
  // is there, since scripts read it right after.
  auto written = std::make_shared<std::promise<Status>>();
  driver.DeferReply(written->get_future(), std::move(reply));
  (void)RunInBackground(engine_, BackgroundLane::Disk, [frame = std::move(frame), path, written] {
    Status status = WritePng(*frame, path);
    written->set_value(status);
    return status;
  });
  return std::optional<Json::Value>{};
}

void WindowApp::AddVerbs(Driver& driver) {
  // `key` goes the way of the window's keys, the desktop's own included.
  driver.SetKeyHandler([this, &driver](const KeyPress& press) {
    WindowEvent key;
    key.type = WindowEvent::Type::Key;
    key.key = press.name;
    key.shift = press.shift;
    key.ctrl = press.ctrl;
    key.alt = press.alt;
    HandleEvent(key);
    if (closeRequested()) driver.RequestQuit();
  });
  driver.AddVerb("screenshot", "screenshot PATH",
                 [this, &driver](CommandWords& words, std::string_view) { return ScreenshotVerb(driver, words.Rest()); });
  driver.AddVerb("frame-stats", "frame-stats N [paced] [hidden]",
                 [this](CommandWords& words, std::string_view) { return FrameStatsVerb(words); });
}

namespace {

struct FrameStatsRequest {
  int count = 0;
  bool paced = false;
  bool hidden = false;
};

Result<FrameStatsRequest> ReadFrameStatsRequest(CommandWords& words) {
  // Bounded, so that a mistyped count neither overflows nor asks for gigabytes of timings.
  constexpr int kMaxFrames = 100000;
  FrameStatsRequest request;
  request.count = ParseInt(words.Next()).value_or(0);
  bool known = true;
  for (std::string_view word = words.Next(); !word.empty(); word = words.Next()) {
    if (word == "paced") {
      request.paced = true;
    } else if (word == "hidden") {
      request.hidden = true;
    } else {
      known = false;
    }
  }
  if (request.count <= 0 || request.count > kMaxFrames || !known) {
    return Error{"frame-stats needs a frame count from 1 to 100000 (then paced, hidden)"};
  }
  return request;
}

}  // namespace

Driver::Reply WindowApp::FrameStatsVerb(CommandWords& words) {
  const FrameStatsRequest request = TRY(ReadFrameStatsRequest(words));
  if (request.hidden) window_->SetHidden(true);
  RenderStats before = renderer_.stats();
  std::vector<double> times;
  times.reserve(static_cast<size_t>(request.count));
  int drawn = 0;
  const ThreadCpu threadsStart = ThreadCpuMilliseconds();
  double cpuStart = CpuMilliseconds();
  auto wallStart = std::chrono::steady_clock::now();
  RunFrames(request.count, request.paced, [&](double ms) {
    times.push_back(ms);
    if (drew_) ++drawn;
  });
  double wallMs = Milliseconds(std::chrono::steady_clock::now() - wallStart);
  double cpuMs = CpuMilliseconds() - cpuStart;
  const ThreadCpu threads = ThreadCpuSpent(threadsStart, ThreadCpuMilliseconds());
  if (request.hidden) window_->SetHidden(false);
  std::sort(times.begin(), times.end());
  RenderStats after = renderer_.stats();
  Json::Value reply(Json::objectValue);
  reply["reply"] = "frame-stats";
  reply["frames"] = request.count;
  reply["drawnFrames"] = drawn;
  reply["skippedFrames"] = request.count - drawn;
  reply["recordedFrames"] = static_cast<Json::UInt64>(after.recordedFrames - before.recordedFrames);
  reply["medianMs"] = times[times.size() / 2];
  reply["p95Ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
  reply["maxMs"] = times.back();
  reply["textureUploads"] = static_cast<Json::UInt64>(after.textureUploads - before.textureUploads);
  reply["videoFrameUploads"] = static_cast<Json::UInt64>(after.renderTextureUploads - before.renderTextureUploads);
  reply["textRasterisations"] = static_cast<Json::UInt64>(after.textRasterisations - before.textRasterisations);
  reply["drawCalls"] = after.drawCalls;
  reply["modelParts"] = after.modelParts;
  reply["startToFirstFrameMs"] = startToFirstFrameMs_;
  // The whole process, every thread, over the frames' wall time.
  reply["cpuMs"] = cpuMs;
  reply["wallMs"] = wallMs;
  // Each thread's part of it, by name.
  reply["threadCpuMs"] = Json::Value(Json::objectValue);
  for (const auto& [name, ms] : threads) reply["threadCpuMs"][name] = ms;
  return std::optional<Json::Value>(reply);
}

void AddHeadlessScreenshot(Driver& driver, Engine& engine) {
  // Opened at the first screenshot, so that runs without one need no GL at all.
  auto offscreen = std::make_shared<std::unique_ptr<WindowApp>>();
  driver.AddVerb("screenshot", "screenshot PATH",
                 [offscreen, &engine, &driver](CommandWords& words, std::string_view) -> Driver::Reply {
                   if (!*offscreen) *offscreen = TRY(WindowApp::OpenOffscreen(engine, AppRendererOptions()));
                   return (*offscreen)->ScreenshotVerb(driver, words.Rest());
                 });
}

RendererOptions AppRendererOptions() {
  RendererOptions renderer;
  // The app scene's frame on the mode screen that the player model is drawn into.
  renderer.viewerArea = "SkinViewer";
  // The model leans towards the viewer, whichever way it has turned.
  renderer.viewerTiltDegrees = 10;
  return renderer;
}

int RunWindowed(Engine& engine, const WindowOptions& options, std::istream* script, std::ostream& out,
                const WindowRunHooks& hooks) {
  WindowOptions opened = options;
  // Scripted runs go as fast as frames can be drawn.
  if (script) opened.vsync = false;
  auto app = WindowApp::Open(engine, opened, AppRendererOptions());
  if (!app) {
    std::cerr << "kribble: " << app.error() << "\n";
    return 1;
  }
  WindowApp& window = **app;
  // The old way, for measuring against: every frame drawn, seen or not.
  if (const char* every = std::getenv("KRIBBLE_DRAW_EVERY_FRAME"); every && std::string_view(every) == "1") {
    window.SetDrawEveryFrame(true);
  }
  if (hooks.opened) hooks.opened(window);
  int code = 0;
  if (script) {
    window.ShowPointerStates(false);
    Driver driver(engine, out, [&window] { window.RunFrame(); });
    window.AddVerbs(driver);
    if (hooks.prepareDriver) hooks.prepareDriver(driver);
    code = driver.Run(*script);
  } else {
    window.RunFrames(-1, true);
  }
  if (hooks.closing) hooks.closing(window);
  return code;
}

std::function<bool(const std::string&)> ClipboardSetter() {
  return [](const std::string& text) { return SetClipboardText(text); };
}

std::function<void(const std::string&)> NoticeShower(Engine& engine) {
  return [shown = ShownWindowOf(engine)](const std::string& text) {
    std::lock_guard lock(shown->mutex);
    if (shown->window) shown->window->ShowNotice(text);
  };
}

}  // namespace kribble
