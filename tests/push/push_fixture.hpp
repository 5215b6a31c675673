// A scene with the promotion manager's settings and the notification manager over a local push
// SDK with a data directory of its own and a web client.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "push/notification_manager_script.hpp"
#include "push/sdk/local_push_sdk.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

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

  TempDir data;
  TestEngine t;
  LocalPushSdk* sdk = nullptr;
  NotificationManagerScript* script = nullptr;
};

}  // namespace kribble::testing
