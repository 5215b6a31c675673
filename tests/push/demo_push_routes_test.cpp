// The demo server's push service route: accepts well-formed notifications and keeps them.
#include <gtest/gtest.h>

#include "main/demo_routes.hpp"
#include "engine/command/command.hpp"
#include "tests/support/loopback_server.hpp"

namespace kribble::testing {
namespace {

// Checks the push route over real HTTP: the fixture registers the routes on a loopback server,
// starts it, and each test posts JSON to /push/notifications and then reads the same path back
// with GET. The notifications array in that reply is the evidence of what was kept, so one test
// expects its posted object there and the other expects an empty list after a run of refusals.
// Each test has a fixture, and so a server, of its own.
class DemoPushRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    // The address is handed over as a callable, so server.url is asked when the routes call it and
    // not here, before Start.
    AddPushDemoRoutes(server.server(), "", [this] { return server.url(""); });
    server.Start();
  }
  LoopbackServer server;

  httplib::Client Client() {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(5, 0);
    c.set_connection_timeout(5, 0);
    return c;
  }
};

TEST_F(DemoPushRoute, AcceptsANotificationRepliesWithItsIdAndKeepsIt) {
  auto c = Client();
  const std::string body = R"({"app_id":"a","contents":{"en":"Test Message"},"include_player_ids":["p1"]})";
  auto posted = c.Post("/push/notifications", body, "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  Result<Json::Value> reply = ParseJsonText(posted->body);
  ASSERT_TRUE(reply.ok());
  EXPECT_FALSE((*reply)["id"].asString().empty());
  EXPECT_EQ((*reply)["recipients"].asInt(), 1);

  auto kept = c.Get("/push/notifications");
  ASSERT_TRUE(kept);
  Result<Json::Value> list = ParseJsonText(kept->body);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ((*list)["notifications"].size(), 1u);
  // Parsed values are compared, not text, so spacing and member order make no difference.
  EXPECT_EQ((*list)["notifications"][0], *ParseJsonText(body));
}

TEST_F(DemoPushRoute, RefusesMalformedNotificationsWithAReason) {
  const struct {
    const char* body;
    const char* reason;
  } cases[] = {
      {"{", "invalid JSON"},
      {R"({"contents":{"en":"x"},"include_player_ids":["p"]})", "app_id is missing"},
      {R"({"app_id":"a","include_player_ids":["p"]})", "contents"},
      {R"({"app_id":"a","contents":{"en":"x"},"include_player_ids":[]})", "include_player_ids"},
      {R"({"app_id":"a","contents":{"en":"x"},"include_player_ids":[3]})", "player id"},
  };
  auto c = Client();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    auto posted = c.Post("/push/notifications", k.body, "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 400);
    // The reason is a fragment to be found in the reply, so the wording around it is free to
    // change.
    EXPECT_NE(posted->body.find(k.reason), std::string::npos) << posted->body;
  }
  auto kept = c.Get("/push/notifications");
  ASSERT_TRUE(kept);
  EXPECT_EQ((*ParseJsonText(kept->body))["notifications"].size(), 0u);
}

}  // namespace
}  // namespace kribble::testing
