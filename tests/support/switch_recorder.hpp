// SwitchRecorder: writes "show NAME" and "hide NAME" into a record as its object is shown and hidden.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/scene_object.hpp"

namespace kribble::testing {

class SwitchRecorder final : public ComponentOf<SwitchRecorder> {
 public:
  static constexpr const char* kTypeName = "SwitchRecorder";
  explicit SwitchRecorder(std::vector<std::string>* record = nullptr) : record_(record) {}

 protected:
  void OnEnable() override { record_->push_back("show " + object().name()); }
  void OnDisable() override { record_->push_back("hide " + object().name()); }

 private:
  std::vector<std::string>* record_;
};

}  // namespace kribble::testing
