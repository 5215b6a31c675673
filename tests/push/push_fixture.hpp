// A scene with the promotion manager's settings and the notification manager over a local push
// SDK with a data directory of its own and a web client.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "push/notification_manager_script.hpp"
#include "push/sdk/local_push_sdk.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

// A fresh directory under the system's temporary directory, removed afterwards.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kribble-push-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class PushFixture : public ::testing::Test {
 protected:
  // Builds the scene; the push service address is given by the test.
  void Build(const std::string& apiUrl, const std::string& pushAppId = "demo-push-app") {
    ASSERT_FALSE(data.path().empty());
    t->Provide(std::make_unique<Storage>(data.path()));
    t->Provide(std::make_unique<WebClient>());
    sdk = &static_cast<LocalPushSdk&>(t->Provide<PushSdk>(std::make_unique<LocalPushSdk>(t.engine(), apiUrl)));
    t.Build([&](Engine& e) {
      auto& manager = e.CreateObject("FernHollowSdkManager").AddComponent<FernHollowSdk::FernHollowSdkManager>();
      manager.Settings.PushAppId = pushAppId;
      manager.SetEnabled(false);
      script = &e.CreateObject("NotificationManagerScript").AddComponent<NotificationManagerScript>();
    });
  }

  TempDirectory data;
  TestEngine t;
  LocalPushSdk* sdk = nullptr;
  NotificationManagerScript* script = nullptr;
};

}  // namespace kribble::testing
