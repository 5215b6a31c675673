// The demo server: files of the demo folder on loopback, nothing outside it, and routes added by others.
#include <gtest/gtest.h>

#include <httplib.h>

#include "engine/storage/storage.hpp"
#include "main/demo_server.hpp"

namespace kribble::testing {
namespace {

std::string FileText(const std::string& path) {
  auto bytes = Storage::ReadAll(path);
  return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(DemoServer, ServesTheDemoFilesOnLoopbackAndTheRoutesOthersAdd) {
  DemoServer server(DemoServer::DefaultDemoDir(), {.bytesPerSecond = 0});
  server.AddRoutes([](httplib::Server& s) {
    s.Get("/hello", [](const httplib::Request&, httplib::Response& r) { r.set_content("hi", "text/plain"); });
  });
  auto base = server.Start();
  ASSERT_TRUE(base.ok()) << base.error();
  EXPECT_TRUE(base->starts_with("http://127.0.0.1:"));
  EXPECT_EQ(*base, server.baseUrl());
  httplib::Client client(*base);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  auto addon = client.Get("/files/addons/forest_friends.mcaddon");
  ASSERT_TRUE(addon);
  EXPECT_EQ(addon->status, 200);
  EXPECT_EQ(addon->body, FileText(DemoServer::DefaultDemoDir() + "/addons/forest_friends.mcaddon"));
  EXPECT_EQ(addon->get_header_value("Content-Length"), std::to_string(addon->body.size()));
  auto page = client.Get("/files/privacy.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  auto hello = client.Get("/hello");
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->body, "hi");
}

TEST(DemoServer, RefusesEveryPathOutsideTheDemoFolder) {
  DemoServer server(DemoServer::DefaultDemoDir(), {.bytesPerSecond = 0});
  auto base = server.Start();
  ASSERT_TRUE(base.ok()) << base.error();
  httplib::Client client(*base);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  for (const char* path : {"/files/../demo.toml", "/files/%2e%2e/demo.toml", "/files/addons/../../demo.toml",
                           "/files/addons/%2E%2E/%2E%2E/demo.toml", "/files//etc/passwd", "/files/addons",
                           "/files/addons/", "/files/nothing.mcaddon", "/demo.toml"}) {
    auto reply = client.Get(path);
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 404) << path;
    EXPECT_EQ(reply->body.find("[controller]"), std::string::npos) << path;
  }
}

TEST(DemoServer, SendsFilesAtTheConfiguredRate) {
  DemoServer server(DemoServer::DefaultDemoDir(), {.bytesPerSecond = 1 << 20});
  auto base = server.Start();
  ASSERT_TRUE(base.ok());
  httplib::Client client(*base);
  client.set_read_timeout(10);
  const auto start = std::chrono::steady_clock::now();
  auto addon = client.Get("/files/addons/frost_guardians.mcaddon");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(addon);
  // About 0.1 s for a 110 KB file; the point is that it is not instant, so the bar has frames to move.
  EXPECT_GT(seconds, 0.5 * static_cast<double>(addon->body.size()) / (1 << 20));
  server.Stop();
  EXPECT_FALSE(server.running());
}

}  // namespace
}  // namespace kribble::testing
