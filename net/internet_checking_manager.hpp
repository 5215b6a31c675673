// InternetCheckingManager: keeps the app's online flag, refreshed by a check every 10 seconds.
#pragma once

#include <string>

#include "engine/core/class_wide.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "net/connection_tester.hpp"

class InternetCheckingManager final : public kribble::ComponentOf<InternetCheckingManager> {
 public:
  static constexpr const char* kTypeName = "InternetCheckingManager";
  static constexpr float kCheckPeriod = 10.0f;

  static inline const kribble::ClassWide<kribble::Ref<InternetCheckingManager>> Instance;

  kribble::Ref<ConnectionTester> _connectionTester;
  bool isInternetAvilable = false;
  // The host the shared tester pings (a setting).
  std::string pingHost = ConnectionTester::kDefaultPingHost;

  void checkInternetWithInterval();
  void CheckInternet();

 protected:
  void OnCreate() override;
  void OnStart() override;
};
