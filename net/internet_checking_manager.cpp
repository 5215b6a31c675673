/*
 * Repeats the shared tester's check on a timer and stores each answer in the online flag, which
 * starts out false.
 */
#include "net/internet_checking_manager.hpp"

#include "engine/core/engine.hpp"

void InternetCheckingManager::OnCreate() {
  if (!Instance(engine())) {
    Instance(engine()) = this;
  } else {
    engine().Destroy(object());
  }
  checkInternetWithInterval();
}

void InternetCheckingManager::OnStart() {
  _connectionTester = ConnectionTester::GetInstance(object())->ipToTest(pingHost);
}

void InternetCheckingManager::checkInternetWithInterval() {
  CallRepeating(&InternetCheckingManager::CheckInternet, 0.0f, kCheckPeriod);
}

void InternetCheckingManager::CheckInternet() {
  if (!_connectionTester) {
    engine().log().Error("CheckInternet: there is no connection tester");
    return;
  }
  // A ping can answer after this component is gone, so the callback holds a Ref and tests it
  // before writing the flag.
  kribble::Ref<InternetCheckingManager> self(this);
  _connectionTester->TestInternet([self](bool hasInternet) {
    if (self) self->isInternetAvilable = hasInternet;
  });
}
