// ConnectionTester: the shared tester that performs one connectivity check and reports it.
#pragma once

#include <functional>
#include <string>

#include "engine/core/class_wide.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene_object.hpp"

class ConnectionTester final : public kribble::ComponentOf<ConnectionTester> {
 public:
  static constexpr const char* kTypeName = "ConnectionTester";
  static constexpr const char* kDefaultPingHost = "example.com";
  static constexpr float kPollInterval = 0.05f;

  using Callback = std::function<void(bool hasInternet)>;

  std::string INTERNET_TEST_PING_IP = kDefaultPingHost;
  float INTERNET_TEST_PING_TIME_MAX = 5.0f;
  static inline const kribble::ClassWide<kribble::Ref<ConnectionTester>> instance;

  // The shared tester, added to owner when there is none alive.
  static kribble::Ref<ConnectionTester> GetInstance(kribble::SceneObject& owner);
  // Sets the ping host of the shared tester (not of this one) and returns the shared tester.
  kribble::Ref<ConnectionTester> ipToTest(const std::string& host);
  void TestInternet(Callback callback);

 protected:
  kribble::Routine CheckInternet(Callback callback);

 private:
  kribble::Routine CheckInternetConnectionDefault(Callback callback);
};
