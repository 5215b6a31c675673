#include "main/app_main.hpp"

#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <set>

#include "app/uim_anager.hpp"
#include "engine/core/background_task.hpp"
#include "engine/core/file_log_sink.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/platform/desktop_platform.hpp"
#include "engine/platform/pictures_directory.hpp"
#include "engine/platform/recording_platform.hpp"
#include "engine/platform/recording_platform_control.hpp"
#include "engine/storage/settings_store.hpp"
#include "engine/storage/storage.hpp"
#include "engine/ui/text_service.hpp"
#include "engine/web/web_client.hpp"
#include "main/demo_routes.hpp"
#include "main/demo_server.hpp"
#include "main/driver.hpp"
#include "main/net_verb.hpp"
#include "main/sdk_verbs.hpp"
#include "main/single_instance.hpp"
#include "main/window_state.hpp"
#include "scene/app_scene.hpp"
#ifdef KRIBBLE_HAS_WINDOW
#include "main/window_app.hpp"
#endif

namespace kribble {

namespace fs = std::filesystem;

std::string FindAssetsDir() {
  std::error_code ec;
  if (fs::is_regular_file("assets/demo.toml", ec)) return fs::absolute("assets").lexically_normal().string();
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = exe.parent_path().parent_path() / "share" / "kribble" / "assets";
    if (fs::is_regular_file(installed / "demo.toml", ec)) return installed.string();
  }
  return std::string(KRIBBLE_SOURCE_DIR) + "/assets";
}

namespace {

// Starts the demo server the first time the content asks for a {demo} address.
class DemoServerStarter {
 public:
  std::string BaseUrl() {
    if (!server_) {
      server_ = std::make_unique<DemoServer>(FindAssetsDir() + "/demo");
      DemoServer* s = server_.get();
      auto base = [s] { return s->baseUrl(); };
      server_->AddRoutes([s, base](httplib::Server& http) { AddPromoDemoRoutes(http, s->demoDir(), base); });
      server_->AddRoutes([s, base](httplib::Server& http) { AddPushDemoRoutes(http, s->demoDir(), base); });
      auto started = server_->Start();
      if (!started.ok()) error_ = started.error();
    }
    return server_->baseUrl();
  }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<DemoServer> server_;
  std::string error_;
};

Json::Value EventFields(const PlatformEvent& event, std::vector<std::pair<std::string, Json::Value>>& out) {
  for (const auto& [key, value] : event.fields) out.emplace_back(key, Json::Value(value));
  return {};
}

// Scripted runs step a manual clock of 1/60 s frames so that they repeat exactly.
std::unique_ptr<TimeSource> MakeClock(bool scripted) {
  if (scripted) return std::make_unique<ManualTimeSource>(1.0 / 60.0);
  return std::make_unique<RealTimeSource>();
}

// Storage, the log file (and the console for an interactive run), settings, web and resources.
std::string PicturesDirectory(const CommandLine& commandLine) {
  return commandLine.picturesDir.empty() ? DefaultPicturesDirectory() : fs::absolute(commandLine.picturesDir).string();
}

// What killed runs left behind goes before anything is written: their temporaries, and the parts of
// downloads that can no longer be continued (no readable side file, or a mode that is gone).
void SweepLeftovers(const Storage& storage, const Content& content, const std::string& picturesDir) {
  std::set<std::string> modeFiles;
  for (const ModeContent& mode : content.modes) modeFiles.insert(mode.ItemData.ItemId + mode.ItemData.ItemExtention);
  Storage::SweepLeftovers(storage.dataDirectory(), modeFiles);
  Storage::SweepLeftovers(picturesDir + "/" + app::UIMAnager::kGalleryAlbum, {});
}

std::string DataDirectory(const CommandLine& commandLine) {
  return commandLine.dataDir.empty() ? Storage::DefaultDataDirectory() : fs::absolute(commandLine.dataDir).string();
}

// A file where the data directory or one of its parents should be is a mistake in what Kribble was
// given, like a bad option: the file that is in the way, or nothing.
std::optional<std::string> FileInTheWay(const std::string& dataDir) {
  std::error_code ec;
  for (fs::path at = fs::path(dataDir).lexically_normal(); !at.empty(); at = at.parent_path()) {
    const fs::file_status status = fs::status(at, ec);
    if (fs::exists(status)) {
      if (!fs::is_directory(status)) return at.string();
      return std::nullopt;
    }
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

Status ProvideServices(Engine& engine, const CommandLine& commandLine, const Content& content, bool scripted) {
  const std::string dataDir = DataDirectory(commandLine);
  Storage& storage = engine.Provide(std::make_unique<Storage>(dataDir));
  std::error_code ec;
  if (!fs::is_directory(storage.dataDirectory(), ec)) {
    const Status& made = storage.directoryStatus();
    return Error{"cannot use the data directory " + storage.dataDirectory() + (made ? "" : ": " + made.error())};
  }
  SweepLeftovers(storage, content, PicturesDirectory(commandLine));
  const std::string logPath = storage.dataDirectory() + "/kribble.log";
  auto logFile = std::make_shared<FileLogSink>(logPath);
  // Nothing else would tell that this run keeps no log.
  if (!logFile->isOpen()) {
    std::cerr << "kribble: warning: cannot write the log file " << logPath << ": " << logFile->openError()
              << "; this run keeps no log file\n";
  }
  // Off the frame: a catalogue's megabytes in a log line cost the frame a move, not their writing.
  engine.log().AddSinkOffFrame(std::move(logFile));
  if (!scripted) engine.log().AddSinkOffFrame(std::make_shared<ConsoleLogSink>());
  engine.Provide(std::make_unique<SettingsStore>(storage.dataDirectory() + "/settings.ini", engine.log()))
      .WriteOnDiskLane(engine);
  engine.Provide(std::make_unique<WebClient>());
  engine.Provide(std::make_unique<Resources>(content.controller.resources));
  return {};
}

// What a scripted run's platform and driver verbs share. The platform belongs to the engine and
// outlives every driver, so it holds this and finds the driver here while one runs.
struct ScriptedRun {
  Driver* driver = nullptr;
  std::shared_ptr<RecordingPlatformControl> network;
};

// Scripted runs report platform calls as driver events (while a driver runs); interactive ones
// reach the desktop and have no ScriptedRun.
std::shared_ptr<ScriptedRun> ProvidePlatform(Engine& engine, const CommandLine& commandLine, bool scripted) {
  const std::string picturesDir = PicturesDirectory(commandLine);
  if (scripted) {
    auto run = std::make_shared<ScriptedRun>();
    RecordingPlatformOptions options;
    options.picturesDir = picturesDir;
    options.onEvent = [run](const PlatformEvent& event) {
      if (!run->driver) return;
      std::vector<std::pair<std::string, Json::Value>> fields;
      EventFields(event, fields);
      run->driver->EmitEvent(event.name, fields);
    };
    engine.Provide(MakeRecordingPlatform(std::move(options), &run->network));
    return run;
  } else {
    DesktopPlatformOptions options;
    options.picturesDir = picturesDir;
    options.log = &engine.log();
#ifdef KRIBBLE_HAS_WINDOW
    options.setClipboard = ClipboardSetter();
    options.notify = NoticeShower(engine);
#endif
    engine.Provide(MakeDesktopPlatform(std::move(options)));
    return nullptr;
  }
}

// The driver takes over: the log's held entries, the platform's events, the app's own verbs.
void AttachDriver(Driver& driver, Engine& engine, ScriptedRun& run) {
  run.driver = &driver;
  engine.log().ReleaseHeld();
  AddSdkVerbs(driver, engine);
  AddNetVerb(driver, run.network);
}

#ifdef KRIBBLE_HAS_WINDOW
// The first window at the desktop's scale, or where the last one was left if that still fits a screen.
WindowOptions DesktopWindowOptions(Engine& engine, const std::string& dataDir, int scale) {
  WindowOptions window;
  window.iconPath = FindAssetsDir() + "/icon.png";
  window.width *= scale;
  window.height *= scale;
  window.minWidth *= scale;
  window.minHeight *= scale;
  auto placement = ReadWindowState(WindowStatePath(dataDir));
  if (!placement) {
    engine.log().Warning(placement.error() + "; the window opens at its first size");
  } else {
    window.placement = *placement;
  }
  return window;
}
#endif

// Builds the scene and runs it: headless on the script, or in the window (scripted or not). The
// driver, once made, takes the log's held entries and the platform's events. A window opens at the
// desktop's scale, which comes from the thread that brings the window's video up.
int Run(Engine& engine, const CommandLine& commandLine, std::istream& script, ScriptedRun* run,
        std::future<int>& desktopScale) {
  if (commandLine.headless) {
    Driver headless(engine, std::cout, [&engine] { engine.RunFrame(); });
    AttachDriver(headless, engine, *run);
#ifdef KRIBBLE_HAS_WINDOW
    AddHeadlessScreenshot(headless, engine);
#endif
    engine.BuildScene();
    int code = headless.Run(script);
    run->driver = nullptr;
    return code;
  }
#ifdef KRIBBLE_HAS_WINDOW
  WindowOptions window = DesktopWindowOptions(engine, DataDirectory(commandLine), desktopScale.get());
  WindowRunHooks hooks;
  hooks.opened = [&engine](WindowApp& app) {
    if (auto* instance = engine.Find<SingleInstance>()) {
      instance->SetOnRaise([&app, &engine] {
        engine.log().Info("another start on this data directory: the window comes to the front");
        app.window().Raise();
      });
    }
  };
  hooks.closing = [&engine, statePath = WindowStatePath(DataDirectory(commandLine))](WindowApp& app) {
    (void)RunInBackground(engine, BackgroundLane::Disk, [statePath, text = WindowStateText(app.window().placement())] {
      return Storage::WriteAll(statePath, text);
    });
    if (auto* instance = engine.Find<SingleInstance>()) instance->SetOnRaise(nullptr);
  };
  if (!run) {
    engine.log().ReleaseHeld();
    engine.BuildScene();
    return RunWindowed(engine, window, nullptr, std::cout, hooks);
  }
  hooks.prepareDriver = [&](Driver& d) {
    AttachDriver(d, engine, *run);
    engine.BuildScene();
  };
  int code = RunWindowed(engine, window, &script, std::cout, hooks);
  run->driver = nullptr;
  return code;
#else
  (void)script;
  (void)desktopScale;
  std::cerr << "kribble: this build has no window; use --headless\n";
  return 2;
#endif
}

// The content, checked, with the demo server started when it uses it. 0, or the exit code after the
// message: 1 when the demo server did not start, 2 when the content cannot be used.
int LoadAppContent(const std::string& path, DemoServerStarter& demo, std::optional<Content>& content) {
  auto loaded = LoadContent(path, [&demo] { return demo.BaseUrl(); });
  if (!demo.error().empty()) {
    std::cerr << "kribble: the demo server did not start: " << demo.error() << "\n";
    return 1;
  }
  if (!loaded.ok()) {
    std::cerr << "kribble: " << loaded.error() << "\n";
    return 2;
  }
  content.emplace(std::move(loaded).value());
  return 0;
}

// Where driver commands come from: the script file, or standard input; nullptr after the message
// when the file cannot be read.
std::istream* OpenScript(const CommandLine& commandLine, std::ifstream& file) {
  if (commandLine.scriptPath.empty()) return &std::cin;
  file.open(commandLine.scriptPath);
  if (!file) {
    std::cerr << "kribble: cannot read the script " << commandLine.scriptPath << "\n";
    return nullptr;
  }
  return &file;
}

}  // namespace

int RunKribble(const CommandLine& commandLine) {
  if (auto file = FileInTheWay(DataDirectory(commandLine))) {
    const std::string dataDir = DataDirectory(commandLine);
    if (fs::path(*file) == fs::path(dataDir).lexically_normal()) {
      std::cerr << "kribble: the data directory " << dataDir << " is not a directory\n";
    } else {
      std::cerr << "kribble: cannot use the data directory " << dataDir << ": " << *file << " is not a directory\n";
    }
    return 2;
  }
  // Before anything else, so that a second start is over within a blink.
  std::unique_ptr<SingleInstance> instance;
  if (!commandLine.headless) {
#ifdef KRIBBLE_HAS_WINDOW
    // While no other thread runs: it writes the environment.
    Window::NameWindowClass(WindowOptions{}.title);
    Window::DrawSoftwareRasterInline();
    Window::SkipABusLaunchThatCannotStart();
#endif
    const std::string dataDir = DataDirectory(commandLine);
    if (Status made = Storage::CreateDirectories(dataDir); !made) {
      std::cerr << "kribble: cannot use the data directory " << dataDir << ": " << made.error() << "\n";
      return 1;
    }
    auto claimed = SingleInstance::Claim(dataDir);
    if (!claimed) {
      std::cerr << "kribble: " << claimed.error() << "\n";
      return 1;
    }
    if (!*claimed) {
      const bool raised = SingleInstance::AskToRaise(dataDir, std::chrono::milliseconds(800));
      std::cerr << "kribble: already running on " << dataDir
                << (raised ? "; its window was brought to the front\n" : "; it did not answer\n");
      return 0;
    }
    instance = std::move(*claimed);
  }
  const std::string contentPath =
      commandLine.contentPath.empty() ? FindAssetsDir() + "/demo.toml" : commandLine.contentPath;
  std::promise<int> scaleRead;
  std::future<int> desktopScale = scaleRead.get_future();
#ifdef KRIBBLE_HAS_WINDOW
  // The window's libraries load and its video comes up while the content is checked and the demo
  // server starts. The desktop's scale is read there once the video's own connection to the display
  // is open: a display server whose last client goes resets itself (Xvfb does), which the next
  // connection would wait for.
  std::jthread windowLibraries;
  if (!commandLine.headless) {
    windowLibraries = Window::LoadLibrariesAside([&scaleRead] { scaleRead.set_value(DesktopScale()); });
  }
#endif
  // And the text layout with fontconfig's first look-up, off the first frame, once those are loaded
  // (the window needs them sooner); a headless run opens it when it first lays out a text.
  auto texts = std::make_unique<TextService>();
#ifdef KRIBBLE_HAS_WINDOW
  if (!commandLine.headless) texts->LoadAside(Window::AwaitLibrariesAside);
#else
  if (!commandLine.headless) texts->LoadAside();
#endif
  DemoServerStarter demo;
  std::optional<Content> content;
  if (int failed = LoadAppContent(contentPath, demo, content)) return failed;

  const bool scripted = commandLine.headless || !commandLine.scriptPath.empty();
  Engine engine(MakeClock(scripted));
  // Whatever start-up logs waits until every sink is attached, the driver's standard output last.
  engine.log().Hold();
  struct ReleaseLog {
    Log& log;
    ~ReleaseLog() { log.ReleaseHeld(); }
  } releaseLog{engine.log()};
  // A picture that passed the content check but fails to decode when first shown is logged; the
  // reporter is let go before the engine and its log.
  SetPictureFailureReporter(*content, [&log = engine.log()](const std::string& line) { log.Error(line); });
  struct ForgetReporter {
    const Content& content;
    ~ForgetReporter() { SetPictureFailureReporter(content, nullptr); }
  } forgetReporter{*content};

  if (Status services = ProvideServices(engine, commandLine, *content, scripted); !services) {
    std::cerr << "kribble: " << services.error() << "\n";
    return 1;
  }
  engine.Provide<TextMeasure>(std::move(texts));
  if (instance) engine.Provide(std::move(instance));
  std::shared_ptr<ScriptedRun> run = ProvidePlatform(engine, commandLine, scripted);
  ProvideLocalSdks(engine, *content);
  engine.SetSceneBuilder([&content](Engine& e) { BuildAppScene(e, *content); });

  std::ifstream scriptFile;
  std::istream* script = OpenScript(commandLine, scriptFile);
  if (!script) return 2;
  return Run(engine, commandLine, *script, run.get(), desktopScale);
}

}  // namespace kribble
