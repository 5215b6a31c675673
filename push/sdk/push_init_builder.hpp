// PushInitBuilder: the steps between beginning and ending the push SDK's initialisation.
#pragma once

#include <utility>

#include "push/sdk/push_sdk.hpp"

namespace kribble {

// Gathers the initialisation settings step by step and passes them to the SDK in a single EndInit
// call. PushSdk::StartInit creates the builder with the app id and sender number, and each handler
// call replaces the stored one and returns the builder for chaining. EndInit moves the settings
// out, so it must be the last call, and the SDK must still exist then.
class PushInitBuilder {
 public:
  PushInitBuilder(PushSdk& sdk, PushSdk::InitSettings settings) : sdk_(&sdk), settings_(std::move(settings)) {}

  PushInitBuilder& HandleNotificationReceived(PushSdk::ReceivedHandler handler) {
    settings_.received = std::move(handler);
    return *this;
  }
  PushInitBuilder& HandleNotificationOpened(PushSdk::OpenedHandler handler) {
    settings_.opened = std::move(handler);
    return *this;
  }
  PushInitBuilder& HandleInAppMessageClicked(PushSdk::InAppClickHandler handler) {
    settings_.inAppClicked = std::move(handler);
    return *this;
  }
  void EndInit() { sdk_->EndInit(std::move(settings_)); }

 private:
  PushSdk* sdk_;
  PushSdk::InitSettings settings_;
};

// Defined here because push_sdk.hpp only forward-declares the builder; code that calls StartInit
// has to include this header.
inline PushInitBuilder PushSdk::StartInit(std::string appId, std::string senderProjectNumber) {
  InitSettings settings;
  settings.appId = std::move(appId);
  settings.senderProjectNumber = std::move(senderProjectNumber);
  return PushInitBuilder(*this, std::move(settings));
}

}  // namespace kribble
