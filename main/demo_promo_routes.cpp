#include "main/demo_routes.hpp"

namespace kribble {

void AddPromoDemoRoutes(httplib::Server&, const std::string&, std::function<std::string()>) {}

}  // namespace kribble
