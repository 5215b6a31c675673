// ToastManager: shows short messages over the current screen for one second.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/class_wide.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene_object.hpp"

namespace kribble::app {

class ToastManager final : public kribble::ComponentOf<ToastManager> {
 public:
  static constexpr const char* kTypeName = "ToastManager";
  static constexpr float kToastSeconds = 1.0f;

  static inline const kribble::ClassWide<kribble::Ref<ToastManager>> Instance;

  glm::vec2 DestinationPos{0.0f, 300.0f};
  kribble::Ref<kribble::SceneObject> tostObject;  // the template: a layout rect with a text on or below it
  kribble::Ref<kribble::SceneObject> tostParent;

  void ShowTost(const std::string& data);
  void ShowNoInternetToast();
  void ShowDataLoading();

 protected:
  void OnCreate() override;
  void OnUpdate() override;
};

}  // namespace kribble::app
