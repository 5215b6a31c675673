// The demo server: files of the demo folder on loopback, nothing outside it, and routes added by others.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <vector>

#include "engine/storage/storage.hpp"
#include "main/demo_server.hpp"

namespace kribble::testing {
namespace {

std::string FileText(const std::string& path) {
  auto bytes = Storage::ReadAll(path);
  return bytes.ok() ? std::string(bytes->begin(), bytes->end()) : std::string();
}

size_t ThreadsOfThisProcess() {
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task"); it != std::filesystem::directory_iterator(); ++it) ++n;
  return n;
}

// Workers are started as connections come: none before the first, and enough for connections that are
// served side by side (each request here waits until all of them are inside).
TEST(DemoServer, StartsWorkersOnlyForConnectionsAndServesThemSideBySide) {
  constexpr int kAtOnce = 6;
  std::mutex lock;
  std::condition_variable arrived;
  int inside = 0;
  DemoServer server(DemoServer::DefaultDemoDir(), {.bytesPerSecond = 0});
  server.AddRoutes([&](httplib::Server& s) {
    s.Get("/together", [&](const httplib::Request&, httplib::Response& r) {
      std::unique_lock held(lock);
      ++inside;
      arrived.notify_all();
      bool all = arrived.wait_for(held, std::chrono::seconds(10), [&] { return inside >= kAtOnce; });
      r.set_content(all ? "together" : "alone", "text/plain");
    });
  });
  const size_t before = ThreadsOfThisProcess();
  auto base = server.Start();
  ASSERT_TRUE(base.ok()) << base.error();
  EXPECT_EQ(ThreadsOfThisProcess(), before + 1) << "only the listening thread before any connection";

  std::vector<std::future<std::string>> replies;
  for (int i = 0; i < kAtOnce; ++i) {
    replies.push_back(std::async(std::launch::async, [url = *base] {
      httplib::Client client(url);
      client.set_connection_timeout(5);
      client.set_read_timeout(15);
      auto reply = client.Get("/together");
      return reply ? reply->body : std::string("no reply");
    }));
  }
  for (auto& reply : replies) EXPECT_EQ(reply.get(), "together");
  server.Stop();
}

// Start returns once the port is bound, before the thread listens; a Stop that follows at once still
// ends the server instead of waiting for ever.
TEST(DemoServer, StopsWhenStoppedRightAfterTheStart) {
  auto rounds = std::async(std::launch::async, [] {
    for (int i = 0; i < 50; ++i) {
      DemoServer server(DemoServer::DefaultDemoDir(), {.bytesPerSecond = 0});
      if (!server.Start().ok()) return false;
      server.Stop();
      if (server.running()) return false;
    }
    return true;
  });
  ASSERT_EQ(rounds.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a Stop did not return";
  EXPECT_TRUE(rounds.get());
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
