#include "main/app_main.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/core/file_log_sink.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/platform/desktop_platform.hpp"
#include "engine/platform/pictures_directory.hpp"
#include "engine/platform/recording_platform.hpp"
#include "engine/storage/settings_store.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "main/demo_routes.hpp"
#include "main/demo_server.hpp"
#include "main/driver.hpp"
#include "main/sdk_verbs.hpp"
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

}  // namespace

int RunKribble(const CommandLine& commandLine) {
  const std::string contentPath =
      commandLine.contentPath.empty() ? FindAssetsDir() + "/demo.toml" : commandLine.contentPath;
  DemoServerStarter demo;
  auto content = LoadContent(contentPath, [&demo] { return demo.BaseUrl(); });
  if (!demo.error().empty()) {
    std::cerr << "kribble: the demo server did not start: " << demo.error() << "\n";
    return 1;
  }
  if (!content.ok()) {
    std::cerr << "kribble: " << content.error() << "\n";
    return 2;
  }

  // Scripted runs step a manual clock of 1/60 s frames so that they repeat exactly.
  const bool scripted = commandLine.headless || !commandLine.scriptPath.empty();
  std::unique_ptr<TimeSource> time;
  if (scripted) {
    time = std::make_unique<ManualTimeSource>(1.0 / 60.0);
  } else {
    time = std::make_unique<RealTimeSource>();
  }
  Engine engine(std::move(time));

  const std::string dataDir =
      commandLine.dataDir.empty() ? Storage::DefaultDataDirectory() : fs::absolute(commandLine.dataDir).string();
  Storage& storage = engine.Provide(std::make_unique<Storage>(dataDir));
  std::error_code ec;
  if (!fs::is_directory(storage.dataDirectory(), ec)) {
    std::cerr << "kribble: cannot use the data directory " << storage.dataDirectory() << "\n";
    return 1;
  }
  engine.log().AddSink(std::make_shared<FileLogSink>(storage.dataDirectory() + "/kribble.log"));
  if (!scripted) engine.log().AddSink(std::make_shared<ConsoleLogSink>());
  engine.Provide(std::make_unique<SettingsStore>(storage.dataDirectory() + "/settings.ini", engine.log()));
  engine.Provide(std::make_unique<WebClient>());
  engine.Provide(std::make_unique<Resources>(content->controller.resources));

  const std::string picturesDir =
      commandLine.picturesDir.empty() ? DefaultPicturesDirectory() : fs::absolute(commandLine.picturesDir).string();
  Driver* driver = nullptr;
  if (scripted) {
    RecordingPlatformOptions options;
    options.picturesDir = picturesDir;
    options.onEvent = [&driver](const PlatformEvent& event) {
      if (!driver) return;
      std::vector<std::pair<std::string, Json::Value>> fields;
      EventFields(event, fields);
      driver->EmitEvent(event.name, fields);
    };
    engine.Provide(MakeRecordingPlatform(std::move(options)));
  } else {
    DesktopPlatformOptions options;
    options.picturesDir = picturesDir;
    options.log = &engine.log();
#ifdef KRIBBLE_HAS_WINDOW
    options.setClipboard = ClipboardSetter();
#endif
    engine.Provide(MakeDesktopPlatform(std::move(options)));
  }
  ProvideLocalSdks(engine, *content);
  engine.SetSceneBuilder([&content](Engine& e) { BuildAppScene(e, *content); });

  std::ifstream scriptFile;
  if (!commandLine.scriptPath.empty()) {
    scriptFile.open(commandLine.scriptPath);
    if (!scriptFile) {
      std::cerr << "kribble: cannot read the script " << commandLine.scriptPath << "\n";
      return 2;
    }
  }
  std::istream& script = commandLine.scriptPath.empty() ? std::cin : scriptFile;

  if (commandLine.headless) {
    Driver headless(engine, std::cout, [&engine] { engine.RunFrame(); });
    driver = &headless;
    AddSdkVerbs(headless, engine);
    engine.BuildScene();
    int code = headless.Run(script);
    driver = nullptr;
    return code;
  }
#ifdef KRIBBLE_HAS_WINDOW
  WindowOptions window;
  if (!scripted) {
    engine.BuildScene();
    return RunWindowed(engine, window, nullptr, std::cout);
  }
  window.vsync = false;
  int code = RunWindowed(engine, window, &script, std::cout, [&](Driver& d) {
    driver = &d;
    AddSdkVerbs(d, engine);
    engine.BuildScene();
  });
  driver = nullptr;
  return code;
#else
  std::cerr << "kribble: this build has no window; use --headless\n";
  return 2;
#endif
}

}  // namespace kribble
