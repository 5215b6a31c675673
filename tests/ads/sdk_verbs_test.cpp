// The driver's `ad` and `push` verbs, run as a script against the scene's ad and push objects.
#include "main/sdk_verbs.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/platform.hpp"
#include "main/driver.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "engine/command/command.hpp"
#include "scene/app_scene.hpp"
#include "tests/support/test_engine.hpp"
#include "tests/support/ads_push_scene.hpp"

namespace kribble::testing {
namespace {

// Feeds whole scripts to the driver over a scene with the ad and push objects and judges them by
// the exit code and the lines the driver prints. Log messages come back as JSON lines whose event
// member is "log", so the tests look for the managers' output there and not in the engine's own
// log.
class SdkVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Services go in before the scene is built, because objects already start during Build.
    t->Provide(std::make_unique<Platform>());
    ProvideLocalSdks(t.engine(), content);
    t.Build([this](Engine& e) {
      BuildAdsAndPushScene(e, content, "push-app");
    });
  }
  // Runs a script; returns the exit code and keeps the output lines.
  int Run(const std::string& script) {
    std::ostringstream out;
    Driver driver(t.engine(), out, [this] { t->RunFrame(); });
    AddSdkVerbs(driver, t.engine());
    std::istringstream in(script);
    const int code = driver.Run(in);
    std::istringstream lines(out.str());
    // Lines are appended to those of earlier runs; a test with several scripts clears output
    // between them so that back() belongs to the current one.
    for (std::string line; std::getline(lines, line);) output.push_back(line);
    return code;
  }
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const std::string& line : output) {
      Result<Json::Value> json = ParseJsonText(line);
      if (json && (*json)["event"] == "log") texts.push_back((*json)["text"].asString());
    }
    return texts;
  }
  bool Logged(const std::string& text) const {
    // Matches the whole text, unlike wait-log, which is content with a part of the line.
    auto texts = LogTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  Content content;
  TestEngine t;
  std::vector<std::string> output;
};

TEST_F(SdkVerbs, AScriptDrivesAnInterstitialThroughItsLife) {
  // The failure is scripted before start's load finishes, so that load takes it; the ready event
  // awaited next comes from the manager's retry a second later. The ad must be open before the
  // click, which is refused otherwise.
  ASSERT_EQ(Run("ad next-load fail 509 No fill\n"
                "wait-log InterstitialAdLoadFailedEvent 5\n"
                "wait-log InterstitialAdReadyEvent 5\n"
                "ad next-show ok\n"
                "call FernHollowAd.ShowInterstitial\n"
                "wait-log InterstitialAdOpenedEvent 5\n"
                "ad click\n"
                "ad rewarded true\n"
                "frames 1\n"
                "ad close\n"
                "wait-log heheheheheh 5\n"),
            0)
      << output.back();
  for (const char* line :
       {"plix-script: I got InterstitialAdLoadFailedEvent, code: 509, description : No fill",
        "plix-script: I got InterstitialAdClickedEvent",
        "plix-script: I got RewardedVideoAvailabilityChangedEvent, value = True", "after-ad action"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
}

TEST_F(SdkVerbs, PushVerbsReachTheNotificationManager) {
  ASSERT_EQ(Run("push receive {\"body\":\"Hi there\",\"additionalData\":{\"k\":\"v\"}}\n"
                "push permission Denied Authorized\n"
                "push subscription u-1 true\n"
                "push email \"\" \"\" e-1 me@example.invalid\n"
                "push inapp name url false true\n"
                "push token none\n"
                "frames 1\n"),
            0)
      << output.back();
  // The in-app and token verbs have no line in this list; exit code 0 is all that is asked of
  // them.
  for (const char* line :
       {"[HandleNotificationReceived] message Hi there, additionalData: {\"k\":\"v\"}",
        "PERMISSION stateChanges.to.status: Authorized", "SUBSCRIPTION stateChanges.to.subscribed: True",
        "EMAIL stateChanges.to.status: e-1, me@example.invalid"}) {
    EXPECT_TRUE(Logged(line)) << line;
  }
}

TEST_F(SdkVerbs, ABadVerbLineEndsTheRunWithAnErrorReply) {
  // Each fails for its own reason: nothing open to close, a code that is not a number, broken
  // JSON, a missing argument, an unknown operation.
  const char* scripts[] = {"ad close\n", "ad next-load fail soon\n", "push open {\n", "push token\n",
                           "call FernHollowAd.NoSuchOperation\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    output.clear();
    EXPECT_EQ(Run(script), 1);
    ASSERT_FALSE(output.empty());
    Result<Json::Value> reply = ParseJsonText(output.back());
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply)["reply"], "error");
    EXPECT_FALSE((*reply)["message"].asString().empty());
  }
}

}  // namespace
}  // namespace kribble::testing

namespace kribble::testing {
namespace {

// A notification nested a thousand levels deep, in any member, is refused like any bad JSON.
TEST_F(SdkVerbs, DeeplyNestedNotificationsAreAnErrorReplyNotACrash) {
  std::string nested;
  for (int i = 0; i < 1000; ++i) nested += "{\"a\":";
  // A thousand openings, one value and a thousand closings: apart from its depth the text is valid
  // JSON, so depth alone can be the reason for refusal.
  nested += "1" + std::string(1000, '}');
  const std::string arrays = std::string(1000, '[') + std::string(1000, ']');
  for (const std::string& script : {"push receive " + nested + "\n", "push open " + nested + "\n",
                                    "push receive {\"additionalData\":" + nested + "}\n",
                                    "push open {\"additionalData\":{\"k\":" + arrays + "}}\n"}) {
    SCOPED_TRACE(script.substr(0, 40));
    output.clear();
    // The valid push line after the bad one must not be reached, so the error reply is still the
    // last output.
    EXPECT_EQ(Run(script + "push token none\n"), 1);
    ASSERT_FALSE(output.empty());
    Result<Json::Value> reply = ParseJsonText(output.back());
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ((*reply)["reply"], "error");
    // Tells a refusal for depth from an ordinary syntax error.
    EXPECT_NE((*reply)["message"].asString().find("nested more than"), std::string::npos)
        << (*reply)["message"].asString();
  }
}

}  // namespace
}  // namespace kribble::testing
