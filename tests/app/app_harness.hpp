// AppHarness: the app's scene from the demo content on a test engine, with every service provided
// (web client, storage and settings over a temporary data directory, resources, a recording
// platform whose events are kept). Header-only, so that the app, net and scene tests share it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/toast_manager.hpp"
#include "app/uim_anager.hpp"
#include "engine/gfx/resources.hpp"
#include "engine/platform/recording_platform.hpp"
#include "engine/ui/button.hpp"
#include "engine/storage/settings_store.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "scene/app_scene.hpp"
#include "scene/content.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

// A loopback port that nothing listens on, the same for the whole test program.
inline int ClosedPort() {
  static const int port = ClosedLoopbackPort();
  return port;
}

inline std::string DemoContentPath() { return KRIBBLE_SOURCE_DIR "/assets/demo.toml"; }
inline std::string ResourcesPath() { return KRIBBLE_SOURCE_DIR "/assets/Resources"; }

// The demo content, read once per test program. Its {demo} addresses point at a loopback port that
// nothing listens on; tests that download give the modes their own addresses.
inline const Content& DemoContent() {
  static const Content content = [] {
    auto loaded = LoadContent(DemoContentPath(), [] { return "http://127.0.0.1:" + std::to_string(ClosedPort()); });
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error());
    return loaded.ok() ? std::move(loaded).value() : Content{};
  }();
  return content;
}

struct AppHarnessOptions {
  Reachability reachability = Reachability::ViaLocalAreaNetwork;
  bool pingsAnswer = true;
  PlatformId id = PlatformId::Other;
  std::unique_ptr<JavaBridge> java;
  bool galleryWorks = true;
  std::string dataDir;  // empty: a fresh temporary one
};

class AppHarness {
 public:
  explicit AppHarness(AppHarnessOptions options = {}, Content content = DemoContent()) : content_(std::move(content)) {
    dataDir_ = options.dataDir.empty() ? data_.path() : options.dataDir;
    Engine& e = engine();
    e.Provide(std::make_unique<WebClient>());
    e.Provide(std::make_unique<Storage>(dataDir_));
    e.Provide(std::make_unique<SettingsStore>(dataDir_ + "/settings", e.log())).WriteOnDiskLane(e);
    e.Provide(std::make_unique<Resources>(content_.controller.resources));
    RecordingPlatformOptions platform;
    platform.onEvent = [this](const PlatformEvent& event) { events.push_back(event); };
    platform.picturesDir = options.galleryWorks ? pictures_.path() : std::string();
    platform.reachability = options.reachability;
    platform.pingsAnswer = options.pingsAnswer;
    platform.id = options.id;
    platform.java = std::move(options.java);
    e.Provide(MakeRecordingPlatform(std::move(platform), &control));
    ProvideLocalSdks(e, content_);
  }
  // Builds the app scene (creation and start hooks run).
  void Build() {
    test_->Build([this](Engine& e) { BuildAppScene(e, content_); });
  }

  Engine& engine() { return test_->engine(); }
  TestEngine& test() { return *test_; }
  CaptureLogSink& log() { return test_->log(); }
  app::UIMAnager& ui() { return *app::UIMAnager::Instance(engine()); }
  const std::string& dataDir() const { return dataDir_; }
  const std::string& picturesDir() const { return pictures_.path(); }

  SceneObject& Object(const std::string& nameOrPath) {
    auto found = engine().FindObject(nameOrPath);
    EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error());
    return **found;
  }
  bool Active(const std::string& nameOrPath) { return Object(nameOrPath).activeInHierarchy(); }
  Text& TextOf(const std::string& nameOrPath) {
    Text* text = Object(nameOrPath).GetComponentInChildren<Text>(true);
    EXPECT_NE(text, nullptr) << nameOrPath << " has no text";
    return *text;
  }
  // Clicks a button as a tap would: through its handlers, which go through the operation table.
  void Click(const std::string& nameOrPath) {
    Button* button = Object(nameOrPath).GetComponent<Button>();
    ASSERT_NE(button, nullptr) << nameOrPath << " is not a button";
    button->Click();
  }
  void Frames(int count) { test_->Frames(count); }
  // Runs frames until the predicate holds or ten real seconds pass; false then.
  bool RunUntil(const std::function<bool()>& predicate) { return test_->RunUntil(predicate, 10.0); }

  // The texts of the toasts on screen, oldest first.
  std::vector<std::string> Toasts() {
    std::vector<std::string> texts;
    SceneObject& parent = Object("ToastParent");
    for (const auto& child : parent.children()) {
      if (child->isDestroyed()) continue;
      if (Text* text = child->GetComponentInChildren<Text>(true)) texts.push_back(text->text());
    }
    return texts;
  }
  std::vector<PlatformEvent> EventsNamed(const std::string& name) const {
    std::vector<PlatformEvent> found;
    for (const auto& e : events) {
      if (e.name == name) found.push_back(e);
    }
    return found;
  }
  size_t LogCount(const std::string& text) const {
    size_t n = 0;
    for (const auto& e : test_->log().entries) n += e.text == text ? 1 : 0;
    return n;
  }

  std::vector<PlatformEvent> events;
  std::shared_ptr<RecordingPlatformControl> control;

 private:
  Content content_;
  TempDir data_;
  TempDir pictures_;
  std::string dataDir_;
  // Last, so that the engine goes before the directories it writes into.
  std::unique_ptr<TestEngine> test_ = std::make_unique<TestEngine>();
};

}  // namespace kribble::testing
