// AndroidInternetConnectionTester: asks Android's connectivity service, through the Java bridge,
// whether a network is connected.
#pragma once

#include <memory>

#include "engine/core/result.hpp"

namespace kribble {
class Engine;
class JavaObject;
}  // namespace kribble

namespace FernHollowSdk {

class AndroidInternetConnectionTester {
 public:
  static constexpr const char* CONNECTIVITY_SERVICE = "connectivity";
  // The engine's Java class that holds the running activity.
  static constexpr const char* kPlayerClass = "com.kribble.engine.KribblePlayer";

  // True when Android reports an active network that is connected or connecting. An error of the
  // Java bridge is returned as an error.
  static kribble::Result<bool> IsInternetConnected(kribble::Engine& engine);

 private:
  static kribble::Result<std::shared_ptr<kribble::JavaObject>> GetConnectivityManager(kribble::Engine& engine);
};

}  // namespace FernHollowSdk
