// WebTest: a test engine with a WebClient, a loopback server and a gate for held-back replies.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/web/web_client.hpp"
#include "engine/web/web_request.hpp"
#include "tests/support/gate.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/test_engine.hpp"

namespace kribble::testing {

class WebTest : public ::testing::Test {
 protected:
  WebTest() { engine->Provide(std::make_unique<WebClient>()); }
  void TearDown() override { gate.Open(); }

  WebClient& client() { return engine->Get<WebClient>(); }
  httplib::Server& http() { return server.server(); }
  // Call once the routes are set.
  void StartServer() { server.Start(); }

  std::shared_ptr<WebRequest> Fetch(const std::string& url) {
    auto request = WebRequest::Get(client(), url);
    request->Send();
    return request;
  }
  // Runs frames until the request is done; a real-time limit fails the test instead of hanging it.
  ::testing::AssertionResult FinishesInTime(const WebRequest& request, double seconds = 10.0) {
    if (engine.RunUntil([&] { return request.isDone(); }, seconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << request.url() << " was not done after " << seconds << " s";
  }
  static std::string BodyText(const WebRequest& request) {
    return std::string(request.body().begin(), request.body().end());
  }

  // Members go in reverse: the engine (and its transfers) first, the server next, the gate last.
  Gate gate;
  LoopbackServer server;
  TestEngine engine;
};

}  // namespace kribble::testing
