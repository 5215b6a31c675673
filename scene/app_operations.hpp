// The operations of the app's components that the scene's buttons and the driver's `call` reach,
// registered in the engine's table as "Component.Operation".
#pragma once

#include "engine/core/engine.hpp"

class InternetCheckingManager;

namespace kribble {

namespace app {
class UIMAnager;
class ToastManager;
class ThemeManager;
}  // namespace app

struct AppComponents {
  app::UIMAnager* controller = nullptr;
  app::ToastManager* toasts = nullptr;
  app::ThemeManager* theme = nullptr;
  InternetCheckingManager* monitor = nullptr;
  SceneObject* ratingPanel = nullptr;
};

void RegisterAppOperations(Engine& engine, const AppComponents& components);

}  // namespace kribble
