// The demo server in the benchmark's own process, with the demo content pointed at it: on the demo
// content kribble runs the server inside itself, where its listener, its pacing and its keep-alive
// polls would be charged to kribble, while a user's servers are not in the app.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_figures.hpp"
#include "main/demo_routes.hpp"
#include "main/demo_server.hpp"

namespace kribble::bench {

class OutsideDemoServer {
 public:
  // Serves what kribble's own demo server serves, at the same pace; the content file goes into dir.
  Status Start(const std::filesystem::path& dir) {
    // A web server keeps an idle connection for a few seconds at least (5 s is the shortest common
    // default), so the videos asked for a second apart come over one connection, as from a user's server.
    server_ = std::make_unique<DemoServer>(DemoServer::DefaultDemoDir(), DemoServer::Options{.keepAliveSeconds = 5});
    DemoServer* s = server_.get();
    auto base = [s] { return s->baseUrl(); };
    server_->AddRoutes([s, base](httplib::Server& http) { AddPromoDemoRoutes(http, s->demoDir(), base); });
    server_->AddRoutes([s, base](httplib::Server& http) { AddPushDemoRoutes(http, s->demoDir(), base); });
    Result<std::string> url = server_->Start();
    if (!url) return Error{url.error()};
    url_ = *url;
    content_ = dir / "demo.toml";
    // Made first: it makes dir, which the file is opened in.
    const std::string text = ContentIn(dir);
    std::ofstream(content_) << text;
    return Status::Ok();
  }
  // The demo content beside its assets in dir, its demo addresses this server's.
  std::string ContentIn(const std::filesystem::path& dir) const {
    std::string text = DemoContentIn(dir);
    for (size_t at = text.find("{demo}"); at != std::string::npos; at = text.find("{demo}", at)) {
      text.replace(at, 6, url_);
    }
    return text;
  }
  // The arguments that have kribble use it.
  std::string arguments() const { return "--content '" + content_.string() + "'"; }

 private:
  std::unique_ptr<DemoServer> server_;
  std::string url_;
  std::filesystem::path content_;
};

}  // namespace kribble::bench
