// The desktop backend of the platform services: xdg-open, the XDG pictures folder, the clipboard
// as share sheet, interface-based reachability, and pings from worker threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/result.hpp"
#include "engine/platform/host_pinger.hpp"
#include "engine/platform/platform.hpp"

namespace kribble {

class Log;

struct DesktopPlatformOptions {
  // Empty: DefaultPicturesDirectory().
  std::string picturesDir;
  // Puts text on the clipboard and tells whether it worked; null when there is no window.
  std::function<bool(const std::string&)> setClipboard;
  Log* log = nullptr;
  // Starts a program without a shell; null: a ProcessLauncher. Tests put a recorder here.
  std::function<Status(const std::vector<std::string>& argv)> launch;
  PingOptions ping;
};

// Opening URLs and files runs `xdg-open <argument>`; files are passed as absolute paths, so an
// argument can never be taken for an option. Sharing puts subject + "\n" + text on the clipboard
// (Shared), or reports NotShared without one. No Java bridge; id Other.
std::unique_ptr<Platform> MakeDesktopPlatform(DesktopPlatformOptions options);

}  // namespace kribble
