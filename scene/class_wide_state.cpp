/*
 * Puts the static fields of the app's components back to null, false, zero or an empty event,
 * since statics outlive the engine whose scene filled them.
 */
#include "scene/class_wide_state.hpp"

#include <memory>

#include "ads/fern_hollow_ad.hpp"
#include "app/toast_manager.hpp"
#include "app/uim_anager.hpp"
#include "engine/core/engine.hpp"
#include "net/connection_tester.hpp"
#include "net/internet_checking_manager.hpp"
#include "promo/fern_hollow_sdk_manager.hpp"
#include "push/notification_manager_script.hpp"

namespace kribble {

void ClassWideState::Reset() {
  // The slots are only set to null and nothing is deleted here. A new static field in an app
  // component needs its own line in this function to be reset.
  app::UIMAnager::Instance = nullptr;
  app::ToastManager::Instance = nullptr;
  InternetCheckingManager::Instance = nullptr;
  ConnectionTester::instance = nullptr;
  NotificationManagerScript::Instance = nullptr;
  NotificationManagerScript::requiresUserPrivacyConsent = false;
  FernHollowSdk::FernHollowAd::Instance = nullptr;
  FernHollowSdk::FernHollowAd::lastInterstitial = 0;
  FernHollowSdk::FernHollowSdkManager::Instance = nullptr;
  FernHollowSdk::FernHollowSdkManager::OnDataArrive.Clear();
}

void ClassWideState::ProvideTo(Engine& engine) {
  if (!engine.Find<ClassWideState>()) engine.Provide(std::make_unique<ClassWideState>());
}

}  // namespace kribble
