// Fuzz target: driver command lines against a small scene with the local ad and push SDKs. Any line
// ends in a reply, no reply or an error reply, never a crash, and every line the driver writes is
// UTF-8 JSON with an "event" or a "reply".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "engine/command/command.hpp"
#include "engine/platform/platform.hpp"
#include "engine/platform/recording_platform_control.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/text.hpp"
#include "main/driver.hpp"
#include "main/net_verb.hpp"
#include "main/sdk_verbs.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "scene/app_scene.hpp"
#include "scene/content.hpp"
#include "tests/support/ads_push_scene.hpp"

namespace {

using namespace kribble;

// Commands that run frames ("frames 99999999", "wait-real 60") are cut off here: they would only
// go on doing what they already did.
constexpr int kFrameBudget = 60;
struct FrameBudgetSpent {};

void BuildScene(Engine& e, const Content& content) {
  const AppSceneAnchors anchors = testing::BuildAdsAndPushScene(e, content, "push-app");
  // Two buttons of one name, one of them inactive, and a text.
  e.CreateObject("BackToHome", anchors.homeScreen).AddComponent<Button>();
  auto& other = e.CreateObject("Other", anchors.canvas);
  e.CreateObject("BackToHome", &other).AddComponent<Button>();
  other.SetActive(false);
  e.CreateObject("Label", anchors.homeScreen).AddComponent<Text>().SetText("caf\xC3\xA9 \xFF");
}

bool IsValidLine(const std::string& line) {
  if (ValidUtf8(line) != line) return false;
  auto json = ParseJsonText(line);
  return json && json->isObject() && (json->isMember("event") || json->isMember("reply"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static const Content content;
  std::ostringstream out;
  {
    Engine engine(std::make_unique<ManualTimeSource>(1.0 / 60.0));
    engine.Provide(std::make_unique<Platform>());
    ProvideLocalSdks(engine, content);
    engine.SetSceneBuilder([](Engine& e) { BuildScene(e, content); });
    engine.BuildScene();
    int frames = 0;
    Driver driver(engine, out, [&] {
      if (++frames > kFrameBudget) throw FrameBudgetSpent{};
      engine.RunFrame();
    });
    AddSdkVerbs(driver, engine);
    AddNetVerb(driver, std::make_shared<RecordingPlatformControl>());
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
      const int code = driver.Run(in);
      if (code != 0 && code != 1) std::abort();
    } catch (const FrameBudgetSpent&) {
    }
  }
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    if (!IsValidLine(line)) std::abort();
  }
  return 0;
}
