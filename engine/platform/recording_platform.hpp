// The recording backend of the platform services, for tests and the headless driver: every call
// is checked like on the desktop, and an accepted one is reported as a PlatformEvent instead of
// reaching the system. The gallery really writes its PNG files.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/platform.hpp"
#include "engine/platform/platform_event.hpp"
#include "engine/platform/recording_platform_control.hpp"

namespace kribble {

struct RecordingPlatformOptions {
  std::function<void(const PlatformEvent&)> onEvent;
  // Where gallery albums go; empty refuses every save.
  std::string picturesDir;
  Reachability reachability = Reachability::ViaLocalAreaNetwork;
  // Pings complete at once when true, never on their own otherwise.
  bool pingsAnswer = true;
  PlatformId id = PlatformId::Other;
  std::unique_ptr<JavaBridge> java;
};

// Events: "open-url" {url}, "open-file" {path}, "gallery" {album, file, path}, "share" {subject,
// text} (reported Shared at once), "ping" {host}. Refused calls return their error and emit
// nothing. When control is given it receives the handle that changes reachability and pings later.
std::unique_ptr<Platform> MakeRecordingPlatform(RecordingPlatformOptions options,
                                                std::shared_ptr<RecordingPlatformControl>* control = nullptr);

}  // namespace kribble
