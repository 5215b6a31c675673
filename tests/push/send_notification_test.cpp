// SendNotification and the local push SDK's posting, against a push service on loopback.
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/command/command.hpp"
#include "tests/push/push_fixture.hpp"
#include "tests/support/loopback_server.hpp"

namespace kribble::testing {
namespace {

// Records every body posted to /push and answers with a fixed reply.
class PushService {
 public:
  // The route is registered before the server starts, so no request can come too early. The
  // handler takes copies of status and reply, because it runs after the constructor's parameters
  // are gone.
  explicit PushService(int status = 200, std::string reply = R"({"id":"n-1","recipients":1})") {
    server_.server().Post("/push", [this, status, reply](const httplib::Request& request, httplib::Response& response) {
      {
        // The handler runs on a thread of the server while the test reads the lists. Both are
        // appended under one lock, so entry i of each belongs to the same request.
        std::lock_guard lock(mutex_);
        bodies_.push_back(request.body);
        contentTypes_.push_back(request.get_header_value("Content-Type"));
      }
      response.status = status;
      // Without it the server's stop waits out the client's kept-alive connection.
      response.set_header("Connection", "close");
      response.set_content(reply, "application/json");
    });
    server_.Start();
  }
  std::string url() const { return server_.url("/push"); }
  // Returns a copy made under the lock; a reference would be read after the lock is released,
  // while a request may still append.
  std::vector<std::string> bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  std::vector<std::string> contentTypes() {
    std::lock_guard lock(mutex_);
    return contentTypes_;
  }

 private:
  LoopbackServer server_;
  std::mutex mutex_;
  std::vector<std::string> bodies_;
  std::vector<std::string> contentTypes_;
};

using SendNotification = PushFixture;

TEST_F(SendNotification, PostsTheTestMessageToThisDeviceWithTheAppId) {
  PushService service;
  Build(service.url());
  script->SendNotification();
  // The service records the body before it replies, so a body alone does not mean that the post is
  // over. Waiting for postsInFlight to reach 0 lets the SDK finish with the reply too.
  ASSERT_TRUE(t.RunUntil([&] { return !service.bodies().empty() && sdk->postsInFlight() == 0; }, 10))
      << "nothing reached the push service";
  const std::string body = service.bodies().at(0);
  EXPECT_EQ(service.contentTypes().at(0), "application/json");
  Result<Json::Value> json = ParseJsonText(body);
  ASSERT_TRUE(json.ok()) << body;
  Json::Value expected(Json::objectValue);
  expected["app_id"] = "demo-push-app";
  expected["contents"]["en"] = "Test Message";
  ASSERT_TRUE(sdk->pushUserId().has_value());
  // The id is read from the SDK, since it is random and differs in each new data directory.
  expected["include_player_ids"].append(*sdk->pushUserId());
  EXPECT_EQ(*json, expected) << body;
  // Comparing parsed objects ignores the order of members, so the order is checked on the raw
  // text.
  EXPECT_LT(body.find("\"contents\""), body.find("\"include_player_ids\""));
  // Five more frames give a repeated post the chance to show before the bodies are counted.
  t.Frames(5);
  EXPECT_EQ(service.bodies().size(), 1u);
}

TEST_F(SendNotification, PostsNothingWithoutAPushToken) {
  PushService service;
  Build(service.url());
  // Initialisation with the default app id has already set a token, so it has to be taken away
  // after Build.
  sdk->SetPushToken(std::nullopt);
  script->SendNotification();
  t.Frames(3);
  EXPECT_EQ(sdk->postsInFlight(), 0u);
  // Something posted afterwards arrives, so the silence above was not a slow server.
  sdk->SetPushToken("token-1");
  script->SendNotification();
  ASSERT_TRUE(t.RunUntil([&] { return !service.bodies().empty(); }, 10));
  t.Frames(2);
  // Two calls were made and one body arrived, so the call without a token sent nothing, not even
  // late.
  EXPECT_EQ(service.bodies().size(), 1u);
  EXPECT_TRUE(t.log().Texts().empty());
}

TEST_F(SendNotification, AnEmptyPushAppIdLeavesTheDeviceWithoutATokenSoNothingIsPosted) {
  PushService service;
  // The empty id goes into the manager's settings, and the SDK ends up initialised with it.
  Build(service.url(), "");
  EXPECT_EQ(sdk->appId(), "");
  EXPECT_FALSE(sdk->pushToken().has_value());
  script->SendNotification();
  t.Frames(3);
  EXPECT_EQ(sdk->postsInFlight(), 0u);
}

TEST_F(SendNotification, TheCallbacksGetTheParsedReply) {
  struct Case {
    const char* name;
    int status;
    std::string reply;
    bool succeeds;
    std::string member;  // a member of the reply the callback sees
  };
  // The HTTP status alone does not decide: "<html>" with status 200 goes to the failure callback.
  // That reply has no members, so the "errors" seen there was put in by the SDK.
  const Case cases[] = {
      {"accepted", 200, R"({"id":"n-7","recipients":1})", true, "id"},
      {"refused with a reason", 400, R"({"errors":["app_id is missing"]})", false, "errors"},
      {"not JSON", 200, "<html>", false, "errors"},
  };
  bool built = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PushService service(c.status, c.reply);
    // The scene is built in the first round only, for its engine and storage. Its own SDK keeps
    // the first service's address but posts nothing here; each round posts through a new SDK made
    // for that round's service.
    if (!built) Build(service.url());
    built = true;
    LocalPushSdk direct(t.engine(), service.url());
    direct.EndInit(PushSdk::InitSettings{"app", "", {}, {}, {}});
    std::optional<Json::Value> success, failure;
    Json::Value body(Json::objectValue);
    body["contents"]["en"] = "hi";
    direct.PostNotification(
        body, [&](const Json::Value& r) { success = r; }, [&](const Json::Value& r) { failure = r; });
    ASSERT_TRUE(t.RunUntil(
        [&] {
          // This SDK is not the one provided to the engine, so its callbacks come only if it is
          // polled here.
          direct.Poll();
          return success || failure;
        },
        10));
    EXPECT_EQ(success.has_value(), c.succeeds);
    // The wait ended with one of the two set, so failure holds a value whenever success is empty.
    const Json::Value& reply = success ? *success : *failure;
    EXPECT_TRUE(reply.isMember(c.member)) << JsonText(reply);
  }
}

TEST_F(SendNotification, AnUnreachableServiceReachesTheFailureCallback) {
  Build("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/push");
  std::optional<Json::Value> failure;
  Json::Value body(Json::objectValue);
  sdk->PostNotification(
      body, [](const Json::Value&) { ADD_FAILURE() << "success reported"; },
      [&](const Json::Value& r) { failure = r; });
  ASSERT_TRUE(t.RunUntil([&] { return failure.has_value(); }, 10));
  // No reply came from a server, so this array is the SDK's own; it has the same shape as a
  // service's refusal, and a caller can read both alike.
  ASSERT_TRUE((*failure)["errors"].isArray());
  EXPECT_FALSE((*failure)["errors"][0].asString().empty());
}

TEST_F(SendNotification, EveryFailedPostLeavesOneWarningNamingItsCause) {
  LoopbackServer service;
  // Adds one route with a fixed answer. Status and reply are copied into the handler, which is
  // called long after this helper has returned.
  const auto answer = [&](const std::string& path, int status, std::string reply) {
    service.server().Post(path, [status, reply](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_header("Connection", "close");
      response.set_content(reply, "application/json");
    });
  };
  answer("/refused", 500, R"({"errors":["busy"]})");
  answer("/garbage", 200, "<html>not a reply</html>");
  // 4 << 20 is 4,194,304 characters, four times the limit of 1 MiB (1,048,576), so the size is
  // refused although the text is valid JSON.
  answer("/huge", 200, "{\"id\":\"" + std::string(4 << 20, 'a') + "\"}");
  service.Start();
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/push";
  Build(service.url("/refused"));
  struct Case {
    std::string url;
    std::string cause;
  } cases[] = {
      {service.url("/refused"), "HTTP/1.1 500 Internal Server Error"},
      {service.url("/garbage"), "the push service's reply is not a JSON object"},
      {service.url("/huge"), "the reply is larger than its limit of 1 MiB"},
      {unreachable, "Failed to connect to 127.0.0.1 port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Cleared in each round, or the count below would include the warnings of earlier cases.
    t.log().Clear();
    LocalPushSdk direct(t.engine(), c.url);
    direct.EndInit(PushSdk::InitSettings{"app", "", {}, {}, {}});
    bool failed = false;
    direct.PostNotification(
        Json::Value(Json::objectValue), [](const Json::Value&) { ADD_FAILURE() << "success reported"; },
        [&](const Json::Value&) { failed = true; });
    ASSERT_TRUE(t.RunUntil(
        [&] {
          direct.Poll();
          return failed;
        },
        10));
    std::vector<std::string> warnings;
    // Only warnings are counted, so entries of other levels do not disturb the check for exactly
    // one.
    for (const LogEntry& entry : t.log().entries) {
      if (entry.level == LogLevel::Warning) warnings.push_back(entry.text);
    }
    ASSERT_EQ(warnings.size(), 1u);
    // Only the start is compared. In the unreachable case it ends at the word "port", leaving the
    // number and the rest of the message unchecked.
    EXPECT_TRUE(warnings[0].starts_with("push-sdk: the notification was not posted: " + c.cause)) << warnings[0];
  }
}

}  // namespace
}  // namespace kribble::testing
