/*
 * Shows a message by cloning a template under a parent, filling in its position and text, and
 * scheduling the clone's destruction. The template itself is not changed, and each call makes its
 * own clone.
 */
#include "app/toast_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/text.hpp"

namespace kribble::app {

void ToastManager::OnCreate() {
  if (!Instance(engine())) Instance(engine()) = this;
}

void ToastManager::OnUpdate() {
  if (engine().input().keyPressed("T")) ShowNoInternetToast();
}

void ToastManager::ShowTost(const std::string& data) {
  assert(tostObject && tostParent && "ToastManager needs its template and parent");
  // Where assert is compiled out, an unset template or parent means no toast is shown.
  if (!tostObject || !tostParent) return;
  kribble::SceneObject& toast = engine().Instantiate(*tostObject, tostParent.get());
  if (auto* rect = toast.GetComponent<kribble::LayoutRect>()) rect->SetAnchoredPosition(DestinationPos);
  if (auto* text = toast.GetComponentInChildren<kribble::Text>()) text->SetText(data);
  // The delay leaves the clone on screen for kToastSeconds.
  engine().Destroy(toast, kToastSeconds);
}

void ToastManager::ShowNoInternetToast() { ShowTost("Please check Your Connection"); }

void ToastManager::ShowDataLoading() { ShowTost("Data is Loading..."); }

}  // namespace kribble::app
