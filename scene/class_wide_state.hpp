// ClassWideState: the app components' class-wide state (their Instance slots, the data-arrived
// event, the interstitial pacing, the consent flag, the connection tester), reset in one place.
#pragma once

namespace kribble {

class Engine;

// A service of an engine that runs an app scene: when the engine goes, after every object of the
// scene, the class-wide state goes back to how a fresh process starts, so that the next engine in the
// same process (a test, another run) begins from it.
class ClassWideState {
 public:
  ClassWideState() = default;
  ~ClassWideState() { Reset(); }
  ClassWideState(const ClassWideState&) = delete;
  ClassWideState& operator=(const ClassWideState&) = delete;

  static void Reset();
  // Provides the service once; building a scene again keeps the one there is.
  static void ProvideTo(Engine& engine);
};

}  // namespace kribble
