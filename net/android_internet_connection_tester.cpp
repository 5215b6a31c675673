#include "net/android_internet_connection_tester.hpp"

#include "engine/core/engine.hpp"
#include "engine/platform/platform.hpp"

namespace FernHollowSdk {

kribble::Result<bool> AndroidInternetConnectionTester::IsInternetConnected(kribble::Engine& engine) {
  kribble::Log& log = engine.log();
  log.Info("IsInternetConnected");
  auto found = GetConnectivityManager(engine);
  if (!found) return kribble::Error{found.error()};
  std::shared_ptr<kribble::JavaObject> manager = found.value();
  if (!manager) {
    log.Info("IsInternetConnected: couldn't get ConnectionManager. Cannot test for internet connectivity.'");
    return false;
  }
  log.Info("IsInternetConnected: got ConnectionManager");
  auto info = manager->CallObject("getActiveNetworkInfo", {});
  if (!info) return kribble::Error{info.error()};
  if (!info.value()) return false;
  return info.value()->CallBool("isConnectedOrConnecting");
}

kribble::Result<std::shared_ptr<kribble::JavaObject>> AndroidInternetConnectionTester::GetConnectivityManager(
    kribble::Engine& engine) {
  engine.log().Info("GetConnectivityManager");
  kribble::JavaBridge* java = engine.Get<kribble::Platform>().java.get();
  if (!java) return kribble::Error{"there is no Java bridge"};
  auto activity = java->GetStaticObject(kPlayerClass, "currentActivity");
  if (!activity) return kribble::Error{activity.error()};
  std::shared_ptr<kribble::JavaObject> current = activity.value();
  if (!current) return std::shared_ptr<kribble::JavaObject>();
  return current->CallObject("getSystemService", {CONNECTIVITY_SERVICE});
}

}  // namespace FernHollowSdk
