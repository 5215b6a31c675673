// A frame of the demo scene on the mode screen with the player model turning, headless; target
// under 50 us. The demo server serves the content as it does for `kribble`, and the promotion
// catalogue and media are fetched before the measured frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "app/uim_anager.hpp"
#include "bench/bench_app.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/platform/recording_platform.hpp"
#include "engine/storage/settings_store.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "main/demo_routes.hpp"
#include "main/demo_server.hpp"
#include "scene/app_scene.hpp"

namespace kribble {
namespace {

void BM_ModeScreenFrame(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("kribble-bench-" + std::to_string(::getpid()));
  fs::create_directories(data);

  DemoServer server(DemoServer::DefaultDemoDir());
  DemoServer* s = &server;
  server.AddRoutes([s](httplib::Server& http) { AddPromoDemoRoutes(http, s->demoDir(), [s] { return s->baseUrl(); }); });
  server.AddRoutes([s](httplib::Server& http) { AddPushDemoRoutes(http, s->demoDir(), [s] { return s->baseUrl(); }); });
  auto content = LoadContent(KRIBBLE_SOURCE_DIR "/assets/demo.toml",
                             [s] { return s->Start().ok() ? s->baseUrl() : std::string(); });
  if (!content.ok()) {
    state.SkipWithError(content.error().c_str());
    return;
  }

  auto owned = std::make_unique<Engine>(std::make_unique<ManualTimeSource>(1.0 / 60.0));
  Engine& engine = *owned;
  bench::ProvideAppServices(engine, data, *content);
  engine.SetSceneBuilder([&content](Engine& e) { BuildAppScene(e, *content); });
  engine.BuildScene();

  // Past the splash, onto the mode screen, and long enough for the promotion media to arrive.
  for (int i = 0; i < 200; ++i) engine.RunFrame();
  engine.input().QueuePointerPress();
  engine.RunFrame();
  app::UIMAnager::Instance(engine)->SelectMode(0);
  for (int i = 0; i < 600; ++i) {
    engine.RunFrame();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  app::UIMAnager& ui = *app::UIMAnager::Instance(engine);
  if (ui.onWelcome || !ui.SkinSelectionScreen->activeInHierarchy() || !ui.MainCharacterObject->activeInHierarchy()) {
    state.SkipWithError("the mode screen is not on show");
    return;
  }
  const glm::quat before = ui.MainCharacterObject->worldRotation();
  for (auto _ : state) engine.RunFrame();
  if (ui.MainCharacterObject->worldRotation() == before) state.SkipWithError("the model did not turn");
  state.counters["frames"] = static_cast<double>(engine.frameCount());
  // Its downloads and disk work end with it, before their files go.
  owned.reset();
  fs::remove_all(data);
}
BENCHMARK(BM_ModeScreenFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace kribble

BENCHMARK_MAIN();
