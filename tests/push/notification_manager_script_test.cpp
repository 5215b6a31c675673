// The notification manager: how it initialises the push SDK and what its handlers and observers log.
#include <vector>

#include "push/sdk/push_script.hpp"
#include "tests/push/push_fixture.hpp"

namespace kribble::testing {
namespace {

using Lines = std::vector<std::string>;

// Drives the notification manager with script lines and checks the exact text it logs. SetUp
// builds the shared scene, whose manager initialises the SDK; Deliver then clears the log, runs
// one line through RunPushScript, lets one frame deliver the event and returns what was logged, so
// each expectation sees that line's output alone. Events that carry the push user id wait for its
// file and could miss that single frame, so a test that sends them calls ReadUserId first.
class NotificationManager : public PushFixture {
 protected:
  void SetUp() override {
    // No test here posts a notification, so nothing has to listen at this address.
    Build("http://127.0.0.1:9/push/notifications");
    // Drops whatever building the scene logged. The test of refused lines depends on this, since
    // it expects an empty log and never calls Deliver.
    t.log().Clear();
  }
  // Runs one script line and the frame that delivers it; returns what was logged.
  Lines Deliver(const std::string& line) {
    t.log().Clear();
    Status status = RunPushScript(*sdk, line);
    // An ASSERT cannot be used in a function that returns a value, so a refused line is recorded
    // here and the caller still goes on to compare the log.
    EXPECT_TRUE(status.ok()) << line << ": " << status.error();
    t.Frames(1);
    return t.log().Texts();
  }
  // Waits until the push user id has been read from its file, after which the events that carry it
  // come in the next frame like the others.
  void ReadUserId() {
    bool known = false;
    sdk->IdsAvailable([&](const std::string&, const std::optional<std::string>&) { known = true; });
    // The predicate has no need to poll: this SDK is provided to the engine, whose frames serve
    // it.
    ASSERT_TRUE(t.RunUntil([&] { return known; }));
  }
};

TEST_F(NotificationManager, StartInitialisesTheSdkWithThePushAppId) {
  EXPECT_EQ(NotificationManagerScript::Instance(t.engine()).get(), script);
  EXPECT_TRUE(sdk->isInitialised());
  EXPECT_EQ(sdk->appId(), "demo-push-app");
  EXPECT_EQ(sdk->consoleLogLevel(), PushLogLevel::Verbose);
  EXPECT_EQ(sdk->alertLogLevel(), PushLogLevel::None);
  EXPECT_FALSE(sdk->requiresConsent());
  EXPECT_EQ(sdk->inFocusDisplay(), InFocusDisplay::Notification);
  // There is a token because the fixture's default app id is not empty.
  EXPECT_TRUE(sdk->pushToken().has_value());
}

TEST_F(NotificationManager, ReceivedNotificationsLogThreeLines) {
  // The additional data is logged as JSON with its types kept: "3" stays a quoted string and 1
  // stays a number.
  EXPECT_EQ(Deliver(R"(receive {"body":"Hello","displayType":"InAppAlert","additionalData":{"level":"3","x":1}})"),
            (Lines{"GameControllerExample:HandleNotificationReceived: Hello", "displayType: InAppAlert",
                   R"([HandleNotificationReceived] message Hello, additionalData: {"level":"3","x":1})"}));
  // With only a body given, the display type falls back to Notification and the data counts as
  // null.
  EXPECT_EQ(Deliver(R"(receive {"body":"Plain"})"),
            (Lines{"GameControllerExample:HandleNotificationReceived: Plain", "displayType: Notification",
                   "[HandleNotificationReceived] Additional Data == null"}));
  // A notification without a body is accepted, and its text after the colon is empty.
  EXPECT_EQ(Deliver(R"(receive {"displayType":"None"})"),
            (Lines{"GameControllerExample:HandleNotificationReceived: ", "displayType: None",
                   "[HandleNotificationReceived] Additional Data == null"}));
  // One for each of the three lines above: the display type None is counted like the others.
  EXPECT_EQ(sdk->systemNotificationsShown(), 3) << "arrivals in the foreground go to the notification area";
}

TEST_F(NotificationManager, OpenedNotificationsLogTwoLinesWhateverButtonWasPressed) {
  EXPECT_EQ(Deliver(R"(open {"body":"Tap","additionalData":{"screen":"mods"}})"),
            (Lines{"GameControllerExample:HandleNotificationOpened: Tap",
                   R"([HandleNotificationOpened] message Tap, additionalData: {"screen":"mods"})"}));
  t.log().Clear();
  // Delivered straight to the SDK to set the pressed button to "later", which the log does not
  // mention. As Deliver is not used, the log is cleared and the frame run by hand.
  sdk->DeliverOpened(
      NotificationOpenResult{PushNotification{"Btn", NotificationDisplayType::Notification, {}}, "later"});
  t.Frames(1);
  EXPECT_EQ(t.log().Texts(), (Lines{"GameControllerExample:HandleNotificationOpened: Btn",
                                    "[HandleNotificationOpened] Additional Data == null"}));
}

TEST_F(NotificationManager, InAppClicksLogOneEntryOfFiveLines) {
  // The adjacent literals join into one string, so a single entry with four line breaks is
  // expected, not several entries.
  EXPECT_EQ(Deliver("inapp promo https://example.invalid/p true true"),
            Lines{"In-App Message Clicked: \nClick Name: promo\nClick Url: https://example.invalid/p\n"
                  "First Click: True\nCloses Message: True"});
  // The quoted empty arguments keep their places, so the line still has the four arguments that
  // inapp needs.
  EXPECT_EQ(Deliver(R"(inapp "" "" false false)"),
            Lines{"In-App Message Clicked: \nClick Name: \nClick Url: \nFirst Click: False\nCloses Message: False"});
}

TEST_F(NotificationManager, ObserversLogTheChanges) {
  ReadUserId();
  EXPECT_EQ(Deliver("permission NotDetermined Authorized"), (Lines{"PERMISSION stateChanges.from.status: NotDetermined",
                                                                   "PERMISSION stateChanges.to.status: Authorized"}));
  EXPECT_EQ(Deliver("subscription 1b4e28ba-2fa1-11d2-883f-0016d3cca427 false"),
            (Lines{"SUBSCRIPTION stateChanges: SubscriptionStateChanges",
                   "SUBSCRIPTION stateChanges.to.userId: 1b4e28ba-2fa1-11d2-883f-0016d3cca427",
                   "SUBSCRIPTION stateChanges.to.subscribed: False"}));
  // The old address and id are both empty, which leaves just the separator ", " in the first line.
  EXPECT_EQ(
      Deliver(R"(email "" "" e-42 player@example.invalid)"),
      (Lines{"EMAIL stateChanges.from.status: , ", "EMAIL stateChanges.to.status: e-42, player@example.invalid"}));
}

TEST_F(NotificationManager, ADestroyedManagerObservesNothingButTheHandlersStay) {
  t->Destroy(script->object());
  // A frame passes between the destruction and the next script line, so the check does not depend
  // on the object going at once.
  t.Frames(1);
  EXPECT_EQ(Deliver("permission Denied Authorized"), Lines{});
  // The two entries are the opened handler's usual pair, as in the test of opened notifications.
  EXPECT_EQ(Deliver(R"(open {"body":"x"})").size(), 2u) << "the handlers are class-wide";
}

TEST_F(NotificationManager, BadScriptLinesAreRefusedWithAReason) {
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"", "push needs receive"},
      {"ring", "unknown push command \"ring\""},
      {"receive", "a notification is needed"},
      {"receive {\"body\":", "not valid JSON"},
      {"receive [1]", "must be a JSON object"},
      {"receive {\"body\":3}", "body must be a string"},
      {"receive {\"displayType\":\"Banner\"}", "displayType must be"},
      {"open {\"additionalData\":[1]}", "additionalData must be a JSON object"},
      {"open {\"title\":\"x\"}", "unknown notification member \"title\""},
      {"inapp a b yes true", "FIRST must be true or false"},
      {"inapp a b true", "usage: push inapp"},
      {"permission Denied", "usage: push permission"},
      {"permission Denied Allowed", "unknown permission status \"Allowed\""},
      {"subscription u1 maybe", "subscribed flag must be true or false"},
      {"email a b c", "usage: push email"},
      {"token", "usage: push token"},
      {"token a b", "usage: push token"},
  };
  // The cases go from no command at all, through JSON of the wrong shape ("receive [1]" parses but
  // is no object), to missing or misspelt arguments. Each reason is a fragment of the error, so
  // only that part of the wording is fixed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Status status = RunPushScript(*sdk, c.line);
    // Fatal, so the error is read only from a status that has failed.
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().find(c.reason), std::string::npos) << status.error();
  }
  // Events are delivered in a frame. Without this one the log would be empty even if a refused
  // line had queued something.
  t.Frames(1);
  EXPECT_TRUE(t.log().Texts().empty()) << "a refused line must deliver nothing";
}

}  // namespace
}  // namespace kribble::testing
