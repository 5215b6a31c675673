/*
 * Asks Android for its active network by a chain of Java calls: current activity, connectivity
 * service, network info, connected state. TRY passes a bridge error straight to the caller, while
 * a null object along the chain means "not connected" and gives false.
 */
#include "net/android_internet_connection_tester.hpp"

#include "engine/core/engine.hpp"
#include "engine/platform/platform.hpp"

namespace FernHollowSdk {

kribble::Result<bool> AndroidInternetConnectionTester::IsInternetConnected(kribble::Engine& engine) {
  kribble::Log& log = engine.log();
  log.Info("IsInternetConnected");
  std::shared_ptr<kribble::JavaObject> manager = TRY(GetConnectivityManager(engine));
  if (!manager) {
    log.Info("IsInternetConnected: couldn't get ConnectionManager. Cannot test for internet connectivity.'");
    return false;
  }
  log.Info("IsInternetConnected: got ConnectionManager");
  std::shared_ptr<kribble::JavaObject> info = TRY(manager->CallObject("getActiveNetworkInfo", {}));
  // Android returns null here when no network is active, which is an answer and not a failure.
  if (!info) return false;
  return info->CallBool("isConnectedOrConnecting");
}

kribble::Result<std::shared_ptr<kribble::JavaObject>> AndroidInternetConnectionTester::GetConnectivityManager(
    kribble::Engine& engine) {
  engine.log().Info("GetConnectivityManager");
  kribble::JavaBridge* java = engine.Get<kribble::Platform>().java.get();
  if (!java) return kribble::Error{"there is no Java bridge"};
  std::shared_ptr<kribble::JavaObject> current = TRY(java->GetStaticObject(kPlayerClass, "currentActivity"));
  // Without an activity there is nothing to ask for the service; the empty pointer becomes false
  // in IsInternetConnected.
  if (!current) return std::shared_ptr<kribble::JavaObject>();
  return current->CallObject("getSystemService", {CONNECTIVITY_SERVICE});
}

}  // namespace FernHollowSdk
