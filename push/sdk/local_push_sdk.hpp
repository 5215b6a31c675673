// LocalPushSdk: the push SDK Kribble ships on machines without a platform push service: a device id
// kept in the data directory, a token once initialised with an app id, posts over HTTP to the
// configured push service address, and events that a script delivers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.hpp"
#include "push/sdk/push_sdk.hpp"

namespace kribble {

class Engine;
class WebRequest;

class LocalPushSdk final : public PushSdk {
 public:
  // The push user id's file in the data directory.
  static constexpr const char* kUserIdFile = "push_user_id";

  // The data directory and the web client are the engine's Storage and WebClient services, looked
  // up when first needed.
  LocalPushSdk(Engine& engine, std::string apiUrl);
  ~LocalPushSdk() override;
  LocalPushSdk(const LocalPushSdk&) = delete;
  LocalPushSdk& operator=(const LocalPushSdk&) = delete;

  void SetLogLevel(PushLogLevel console, PushLogLevel alert) override;
  void SetRequiresUserPrivacyConsent(bool required) override { requiresConsent_ = required; }
  void EndInit(InitSettings settings) override;
  void SetInFocusDisplaying(InFocusDisplay display) override { inFocusDisplay_ = display; }
  void AddPermissionObserver(PermissionObserver observer) override {
    permissionObservers_.push_back(std::move(observer));
  }
  void AddSubscriptionObserver(SubscriptionObserver observer) override {
    subscriptionObservers_.push_back(std::move(observer));
  }
  void AddEmailSubscriptionObserver(EmailSubscriptionObserver observer) override {
    emailObservers_.push_back(std::move(observer));
  }
  void IdsAvailable(IdsCallback callback) override;
  void PostNotification(const Json::Value& body, ReplyCallback onSuccess, ReplyCallback onFailure) override;
  void Poll() override;

  // Scripted events, delivered in the next poll step; an event that carries the push user id, and
  // every event after it, waits until the id has been read.
  void DeliverReceived(PushNotification notification);
  void DeliverOpened(NotificationOpenResult result);
  void DeliverInAppClick(InAppMessageClick click);
  void DeliverPermissionChange(PermissionStateChanges changes);
  void DeliverSubscriptionChange(const std::string& userId, bool subscribed);
  void DeliverEmailSubscriptionChange(EmailSubscriptionStateChanges changes);
  // Replaces the push token (none: the device is not registered).
  void SetPushToken(std::optional<std::string> token) { pushToken_ = std::move(token); }

  // The push user id, read from its file (or made and stored) on the disk lane the first time it is
  // asked for; none until then.
  const std::optional<std::string>& pushUserId() const { return userId_; }
  const std::optional<std::string>& pushToken() const { return pushToken_; }
  bool isInitialised() const { return initialised_; }
  const std::string& appId() const { return appId_; }
  const std::string& apiUrl() const { return apiUrl_; }
  bool requiresConsent() const { return requiresConsent_; }
  PushLogLevel consoleLogLevel() const { return consoleLevel_; }
  PushLogLevel alertLogLevel() const { return alertLevel_; }
  InFocusDisplay inFocusDisplay() const { return inFocusDisplay_; }
  // Notifications that arrived in the foreground and went to the system's notification area.
  int systemNotificationsShown() const { return systemNotificationsShown_; }
  size_t postsInFlight() const { return posts_.size(); }

 private:
  struct Post {
    std::shared_ptr<WebRequest> request;
    ReplyCallback onSuccess;
    ReplyCallback onFailure;
  };
  struct Event {
    std::function<void()> deliver;
    bool needsUserId = false;
  };
  // What the disk lane found: the id, and the warnings to log with its arrival.
  struct LoadedUserId {
    std::string id;
    std::vector<std::string> warnings;
  };
  void Queue(std::function<void()> event) { pending_.push_back(Event{std::move(event), false}); }
  // For an event that hands out the push user id: asks for it first.
  void QueueWithUserId(std::function<void()> event);
  void DeliverEvents();
  void Fail(ReplyCallback onFailure, std::string message);
  void FinishPost(Post& post);
  void WarnNotPosted(const std::string& cause);
  void AskForUserId();
  // On the disk lane.
  static LoadedUserId LoadOrMakeUserId(const std::string& path);

  Engine& engine_;
  std::string apiUrl_;
  std::optional<std::string> userId_;
  bool userIdAsked_ = false;
  std::optional<std::string> pushToken_;
  bool initialised_ = false;
  bool subscribed_ = false;
  std::string appId_;
  bool requiresConsent_ = false;
  PushLogLevel consoleLevel_ = PushLogLevel::Warn;
  PushLogLevel alertLevel_ = PushLogLevel::None;
  InFocusDisplay inFocusDisplay_ = InFocusDisplay::InAppAlert;
  int systemNotificationsShown_ = 0;
  InitSettings handlers_;
  std::vector<PermissionObserver> permissionObservers_;
  std::vector<SubscriptionObserver> subscriptionObservers_;
  std::vector<EmailSubscriptionObserver> emailObservers_;
  std::vector<Post> posts_;
  // Events wait here for the next poll step; delivering_ is reused so that polling allocates nothing.
  std::vector<Event> pending_;
  std::vector<Event> delivering_;
  // The disk lane's answer finds the SDK gone once this is false.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kribble
