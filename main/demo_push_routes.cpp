// The demo server's push service: accepts notifications at the content's [push] api_url path,
// keeps the last ones in memory (readable with a GET at the same path) and logs nothing.
#include <httplib.h>
#include <json/json.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "main/demo_routes.hpp"
#include "engine/command/command.hpp"
#include "push/sdk/uuid.hpp"

namespace kribble {

namespace {

constexpr const char* kPushPath = "/push/notifications";
constexpr size_t kKeptNotifications = 32;

// Server threads write and read it, hence the lock.
struct PushRecord {
  std::mutex mutex;
  std::deque<Json::Value> bodies;
};

void ReplyJson(httplib::Response& response, int status, const Json::Value& body) {
  response.status = status;
  response.set_content(JsonText(body), "application/json");
}

void ReplyError(httplib::Response& response, const std::string& message) {
  Json::Value body(Json::objectValue);
  body["errors"].append(message);
  ReplyJson(response, 400, body);
}

// Checks what the push service needs: an app id, contents, and player ids to send to.
std::optional<std::string> Problem(const Json::Value& body) {
  if (!body.isObject()) return "the notification must be a JSON object";
  if (!body["app_id"].isString() || body["app_id"].asString().empty()) return "app_id is missing";
  if (!body["contents"].isObject() || body["contents"].empty()) return "contents must be an object of texts";
  const Json::Value& ids = body["include_player_ids"];
  if (!ids.isArray() || ids.empty()) return "include_player_ids must be a list of player ids";
  for (const Json::Value& id : ids) {
    if (!id.isString() || id.asString().empty()) return "every player id must be a non-empty string";
  }
  return std::nullopt;
}

}  // namespace

void AddPushDemoRoutes(httplib::Server& server, const std::string&, std::function<std::string()>) {
  auto record = std::make_shared<PushRecord>();
  server.Post(kPushPath, [record](const httplib::Request& request, httplib::Response& response) {
    Result<Json::Value> body = ParseJsonText(request.body);
    if (!body) return ReplyError(response, body.error());
    if (auto problem = Problem(*body)) return ReplyError(response, *problem);
    {
      std::lock_guard lock(record->mutex);
      record->bodies.push_back(*body);
      if (record->bodies.size() > kKeptNotifications) record->bodies.pop_front();
    }
    Json::Value reply(Json::objectValue);
    reply["id"] = MakeRandomUuid();
    reply["recipients"] = static_cast<Json::UInt>((*body)["include_player_ids"].size());
    ReplyJson(response, 200, reply);
  });
  server.Get(kPushPath, [record](const httplib::Request&, httplib::Response& response) {
    Json::Value reply(Json::objectValue);
    reply["notifications"] = Json::Value(Json::arrayValue);
    std::lock_guard lock(record->mutex);
    for (const Json::Value& body : record->bodies) reply["notifications"].append(body);
    ReplyJson(response, 200, reply);
  });
}

}  // namespace kribble
