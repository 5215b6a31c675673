/*
 * Plays the device side of a push service inside the engine. Scripted events and id requests
 * become closures in one queue, and Poll runs them in order after finishing the web posts that are
 * done. An event that needs the push user id holds back itself and those behind it until the id is
 * set, normally by a disk task that the first such event starts. EndInit stores the handlers and
 * makes the token, and a post attempted before it fails through the same queue. LoadOrMakeUserId
 * touches no member because it runs on the disk lane.
 */
#include "push/sdk/local_push_sdk.hpp"

#include <utility>

#include "engine/core/background_task.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/hook_guard.hpp"
#include "engine/storage/storage.hpp"
#include "engine/web/web_client.hpp"
#include "engine/web/web_request.hpp"
#include "engine/command/command.hpp"
#include "push/sdk/uuid.hpp"

namespace kribble {

LocalPushSdk::LocalPushSdk(Engine& engine, std::string apiUrl) : engine_(engine), apiUrl_(std::move(apiUrl)) {}

// Posts still in flight are dropped with their requests; their callbacks never run, nor does the
// arrival of a push user id still being read.
LocalPushSdk::~LocalPushSdk() { *alive_ = false; }

void LocalPushSdk::SetLogLevel(PushLogLevel console, PushLogLevel alert) {
  consoleLevel_ = console;
  alertLevel_ = alert;
}

void LocalPushSdk::EndInit(InitSettings settings) {
  initialised_ = true;
  // Copied first, because the next line moves the whole settings, app id included, into handlers_.
  appId_ = settings.appId;
  handlers_ = std::move(settings);
  // Registration needs an app id; without one the device stays without a token.
  if (!appId_.empty() && !pushToken_) {
    // A UUID in its usual 36-character form loses four hyphens, so the token is "local-" plus 32
    // hex digits. A token that is already set is kept, so a second EndInit does not change it.
    std::string uuid = MakeRandomUuid();
    std::erase(uuid, '-');
    pushToken_ = "local-" + uuid;
  }
  // Follows the token alone: one set through SetPushToken beforehand counts even when the app id
  // is empty.
  subscribed_ = pushToken_.has_value();
}

// Starts at most one read of the id. The paths that fail set a random id as well, since an id left
// unset would block the event queue from the first event that needs it.
void LocalPushSdk::AskForUserId() {
  if (userId_ || userIdAsked_) return;
  userIdAsked_ = true;
  Storage* storage = engine_.Find<Storage>();
  if (!storage) {
    engine_.log().Warning("push-sdk: no data directory; the push user id lasts for this run only");
    userId_ = MakeRandomUuid();
    return;
  }
  RunInBackground(
      engine_, BackgroundLane::Disk,
      [path = storage->dataDirectory() + "/" + kUserIdFile] { return LoadOrMakeUserId(path); },
      [this, alive = alive_](Result<LoadedUserId> loaded) {
        // Must come before any use of this. The lambda's own copy of the shared flag outlives the
        // SDK, whose destructor sets it to false.
        if (!*alive) return;
        if (!loaded) {
          engine_.log().Warning("push-sdk: " + loaded.error() + "; the push user id lasts for this run only");
          userId_ = MakeRandomUuid();
          return;
        }
        for (const std::string& warning : loaded->warnings) engine_.log().Warning(warning);
        userId_ = std::move(loaded->id);
      });
}

// Returns an id in every case and collects its warnings for the main thread to log. A file holding
// a UUID followed by "\r\n" is accepted, since trailing line ends and spaces are trimmed before
// the check.
LocalPushSdk::LoadedUserId LocalPushSdk::LoadOrMakeUserId(const std::string& path) {
  LoadedUserId loaded;
  if (Storage::Exists(path)) {
    Result<std::vector<uint8_t>> bytes = Storage::ReadAll(path);
    if (bytes) {
      std::string text(bytes->begin(), bytes->end());
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
      if (IsUuid(text)) {
        loaded.id = std::move(text);
        return loaded;
      }
      // Kept beside, so that replacing the id loses nothing that was in the file.
      if (Status kept = Storage::WriteAll(path + ".bad", std::span<const uint8_t>(*bytes)); !kept) {
        loaded.warnings.push_back("push-sdk: cannot keep the unreadable push user id file: " + kept.error());
      }
      loaded.warnings.push_back("push-sdk: " + path + " does not hold a push user id (kept as " + kUserIdFile +
                                ".bad); making a new one");
    } else {
      loaded.warnings.push_back("push-sdk: cannot read " + path + ": " + bytes.error() + "; making a new push user id");
    }
  }
  // Reached when the file is missing, unreadable or holds something other than a UUID. If storing
  // fails, the new id still serves this run.
  loaded.id = MakeRandomUuid();
  if (Status written = Storage::WriteAll(path, loaded.id + "\n"); !written) {
    loaded.warnings.push_back("push-sdk: cannot store the push user id: " + written.error());
  }
  return loaded;
}

// The event is queued even if the id is already known, so a callback does not run inside the call
// that registers it.
void LocalPushSdk::QueueWithUserId(std::function<void()> event) {
  AskForUserId();
  pending_.push_back(Event{std::move(event), true});
}

// An empty callback returns before the id is asked for. The lambda dereferences userId_ without a
// check, relying on DeliverEvents to hold it back until the id is set.
void LocalPushSdk::IdsAvailable(IdsCallback callback) {
  if (!callback) return;
  // The token as it is now: the id may take a few frames to read.
  QueueWithUserId([this, callback = std::move(callback), token = pushToken_] { callback(*userId_, token); });
}

// Logs at once but queues the callback, so PostNotification returns before its caller hears of the
// failure. With no web client the reply is {"errors":["no web client"]}.
void LocalPushSdk::Fail(ReplyCallback onFailure, std::string message) {
  WarnNotPosted(message);
  Queue([onFailure = std::move(onFailure), message = std::move(message)] {
    if (!onFailure) return;
    Json::Value reply(Json::objectValue);
    reply["errors"].append(message);
    onFailure(reply);
  });
}

void LocalPushSdk::PostNotification(const Json::Value& body, ReplyCallback onSuccess, ReplyCallback onFailure) {
  if (!initialised_ || appId_.empty()) return Fail(std::move(onFailure), "the push SDK has no app id");
  if (!body.isObject()) return Fail(std::move(onFailure), "a notification must be a JSON object");
  if (apiUrl_.empty()) return Fail(std::move(onFailure), "no push service address is configured");
  WebClient* web = engine_.Find<WebClient>();
  if (!web) return Fail(std::move(onFailure), "no web client");
  // The caller's body is const, so a copy takes the app id, replacing any "app_id" the caller put
  // there.
  Json::Value sent = body;
  sent["app_id"] = appId_;
  auto request = WebRequest::PostBody(*web, apiUrl_, "application/json", JsonText(sent));
  // 1 << 20 is 1,048,576 bytes.
  request->SetBodyLimit(uint64_t{1} << 20);  // the service answers with a few fields
  request->Send();
  posts_.push_back(Post{std::move(request), std::move(onSuccess), std::move(onFailure)});
}

// Success needs both a request without error and a reply that is a JSON object. On a request
// error, an object reply goes to onFailure unchanged; otherwise an object with the cause in its
// "errors" array is built for it.
void LocalPushSdk::FinishPost(Post& post) {
  const WebRequest& request = *post.request;
  Result<Json::Value> reply = ParseJsonText(request.text());
  const bool replyIsObject = reply && reply->isObject();
  if (!request.error() && replyIsObject) {
    if (post.onSuccess) post.onSuccess(*reply);
    return;
  }
  WarnNotPosted(request.error() ? *request.error() : "the push service's reply is not a JSON object");
  if (!post.onFailure) return;
  if (replyIsObject) {
    post.onFailure(*reply);
    return;
  }
  Json::Value failure(Json::objectValue);
  failure["errors"].append(request.error() ? *request.error() : "the reply is not a JSON object");
  post.onFailure(failure);
}

void LocalPushSdk::WarnNotPosted(const std::string& cause) {
  // The app's failure callback does nothing; this line is all that tells of it.
  engine_.log().Warning("push-sdk: the notification was not posted: " + cause);
}

void LocalPushSdk::Poll() {
  // The index stays put after an erase because the next post slides into its place. With A done, B
  // pending and C done, A is erased at 0, B moves the index to 1, and C is erased there. The size
  // is read again each round, as a callback may add posts.
  for (size_t i = 0; i < posts_.size();) {
    if (!posts_[i].request->isDone()) {
      ++i;
      continue;
    }
    // Out of the list before its callback runs, which may post again.
    Post post = std::move(posts_[i]);
    posts_.erase(posts_.begin() + static_cast<std::ptrdiff_t>(i));
    FinishPost(post);
  }
  // Runs after the posts, so events queued by their callbacks can go out in the same poll.
  DeliverEvents();
}

void LocalPushSdk::DeliverEvents() {
  if (pending_.empty()) return;
  // Handlers that queue events append to pending_, not to the list being walked. This keeps the
  // event reference below valid and leaves new events for the next poll.
  delivering_.swap(pending_);
  size_t delivered = 0;
  for (; delivered < delivering_.size(); ++delivered) {
    Event& event = delivering_[delivered];
    if (event.needsUserId && !userId_) break;
    GuardHook(engine_.log(), nullptr, "push SDK event", event.deliver);
  }
  // What waits for the id keeps its place ahead of the events its handlers queued meanwhile.
  const auto waiting = delivering_.begin() + static_cast<std::ptrdiff_t>(delivered);
  // With A, B and C queued, B needing the missing id, and A's handler queuing D, the loop stops
  // with delivered at 1 and pending_ becomes B, C, D.
  pending_.insert(pending_.begin(), std::make_move_iterator(waiting), std::make_move_iterator(delivering_.end()));
  delivering_.clear();
}

void LocalPushSdk::DeliverReceived(PushNotification notification) {
  Queue([this, notification = std::move(notification)] {
    // Pause state and display mode are read at delivery, not when the script queued the event.
    if (!engine_.applicationPaused() && inFocusDisplay_ == InFocusDisplay::Notification) ++systemNotificationsShown_;
    if (handlers_.received) handlers_.received(notification);
  });
}

void LocalPushSdk::DeliverOpened(NotificationOpenResult result) {
  Queue([this, result = std::move(result)] {
    if (handlers_.opened) handlers_.opened(result);
  });
}

void LocalPushSdk::DeliverInAppClick(InAppMessageClick click) {
  Queue([this, click = std::move(click)] {
    if (handlers_.inAppClicked) handlers_.inAppClicked(click);
  });
}

void LocalPushSdk::DeliverPermissionChange(PermissionStateChanges changes) {
  Queue([this, changes] {
    // Iterates over a copy because an observer may add another, and growing the vector would
    // invalidate the loop's iterators. The newcomer first hears the next change.
    auto observers = permissionObservers_;
    for (auto& observer : observers) observer(changes);
  });
}

void LocalPushSdk::DeliverSubscriptionChange(const std::string& userId, bool subscribed) {
  SubscriptionStateChanges changes;
  // The old state's user id stays empty here, as it may not have been read yet; the queued event
  // fills it in.
  changes.from = SubscriptionState{"", pushToken_, subscribed_};
  changes.to = SubscriptionState{userId, pushToken_, subscribed};
  // Updated now rather than at delivery, so that changes queued back to back chain. From true,
  // calls with false and then true report true to false, then false to true.
  subscribed_ = subscribed;
  QueueWithUserId([this, changes = std::move(changes)]() mutable {
    changes.from.userId = *userId_;
    auto observers = subscriptionObservers_;
    for (auto& observer : observers) observer(changes);
  });
}

void LocalPushSdk::DeliverEmailSubscriptionChange(EmailSubscriptionStateChanges changes) {
  Queue([this, changes = std::move(changes)] {
    auto observers = emailObservers_;
    for (auto& observer : observers) observer(changes);
  });
}

}  // namespace kribble
