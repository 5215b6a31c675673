// Routes that the demo server offers beside the add-on files: the promotion catalogue and media,
// and the push service.
#pragma once

#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace kribble {

// baseUrl gives the server's own "http://127.0.0.1:PORT" once it is bound.
void AddPromoDemoRoutes(httplib::Server& server, const std::string& demoDir, std::function<std::string()> baseUrl);
void AddPushDemoRoutes(httplib::Server& server, const std::string& demoDir, std::function<std::string()> baseUrl);

}  // namespace kribble
