/*
 * Runs a connectivity check as a routine and reports through a callback. On Android the system's
 * answer is the result; elsewhere the network's reachability is reported first and a ping then
 * confirms or corrects it. One tester per engine is shared through the class-wide instance, which
 * also holds the ping host. A caller must therefore be ready for the callback to come twice, once,
 * or, after a failed Android query, not at all.
 */
#include "net/connection_tester.hpp"

#include "engine/core/engine.hpp"
#include "engine/platform/platform.hpp"
#include "net/android_internet_connection_tester.hpp"

kribble::Ref<ConnectionTester> ConnectionTester::GetInstance(kribble::SceneObject& owner) {
  // A reference to the engine's slot, so the assignment below is what later callers find.
  kribble::Ref<ConnectionTester>& shared = instance(owner.engine());
  if (!shared) shared = &owner.AddComponent<ConnectionTester>();
  return shared;
}

kribble::Ref<ConnectionTester> ConnectionTester::ipToTest(const std::string& host) {
  kribble::Ref<ConnectionTester>& shared = instance(engine());
  // With no shared tester the host is dropped and an empty reference is returned.
  if (shared) shared->INTERNET_TEST_PING_IP = host;
  return shared;
}

// The callback is passed by value and moved along, because the routine can outlast this call and
// must own it.
void ConnectionTester::TestInternet(Callback callback) { StartRoutine(CheckInternet(std::move(callback))); }

kribble::Routine ConnectionTester::CheckInternet(Callback callback) {
  kribble::Log& log = engine().log();
  log.Info("CheckInternet");
  if (engine().Get<kribble::Platform>().id == kribble::PlatformId::Android) {
    log.Info("CheckInternet: Testing connection for Android.");
    kribble::Result<bool> connected = FernHollowSdk::AndroidInternetConnectionTester::IsInternetConnected(engine());
    if (!connected) {
      // A failed query reports nothing: the flag keeps its value until the next check.
      log.Error("CheckInternet: " + connected.error());
      co_return;
    }
    log.Info(std::string("CheckInternet: internet available: ") + (*connected ? "True" : "False"));
    callback(*connected);
    co_return;
  }
  log.Info("CheckInternet: default connection testing.");
  StartRoutine(CheckInternetConnectionDefault(std::move(callback)));
}

kribble::Routine ConnectionTester::CheckInternetConnectionDefault(Callback callback) {
  kribble::Log& log = engine().log();
  kribble::Platform& platform = engine().Get<kribble::Platform>();
  const kribble::Reachability reachability = platform.network->reachability();
  switch (reachability) {
    case kribble::Reachability::NotReachable:
      log.Info("CheckInternet: " + std::string(kribble::ReachabilityName(reachability)));
      log.Info("CheckInternet: internet not available");
      callback(false);
      co_return;
    case kribble::Reachability::ViaCarrierDataNetwork:
    case kribble::Reachability::ViaLocalAreaNetwork:
      log.Info("CheckInternet: " + std::string(kribble::ReachabilityName(reachability)));
      break;
    default:
      log.Info("CheckInternet: default");
      log.Info("CheckInternet: internet not available");
      callback(false);
      co_return;
  }
  // An early answer from reachability alone, so the caller need not wait for the ping; the result
  // below replaces it.
  callback(true);

  kribble::WaitSeconds interval(kPollInterval);
  log.Info("CheckInternet: ping ip: " + INTERNET_TEST_PING_IP);
  std::shared_ptr<kribble::Ping> ping = platform.pinger->StartPing(INTERNET_TEST_PING_IP);
  float pingTime = 0.0f;
  // Waiting between polls hands control back to the engine, so frames go on while the ping is out.
  while (!ping->isDone() && pingTime <= INTERNET_TEST_PING_TIME_MAX) {
    co_await interval;
    pingTime += engine().clock().deltaTime();
  }
  // The ping is asked again, not the timer, so a reply that arrives during the last wait still
  // counts as success.
  if (ping->isDone()) {
    log.Info("CheckInternet: internet available");
    callback(true);
  } else {
    log.Info("CheckInternet: internet unavailable");
    callback(false);
  }
}
