// The desktop backend of the platform services: xdg-open, the XDG pictures folder, the clipboard
// as share sheet, interface-based reachability, and pings and child processes on threads it owns.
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
  // Starts a program without a shell and calls onExit with its exit code when it ends (possibly on
  // another thread); null: a ProcessLauncher. Tests put a recorder here.
  std::function<Status(const std::vector<std::string>& argv, std::function<void(int exitCode)> onExit)> launch;
  // Tells the user, in a short notice, what happened outside the app, as a phone's system would
  // (a share copied to the clipboard, a file or link no program opened). Called on any thread; null:
  // nothing is told.
  std::function<void(const std::string& notice)> notify;
  PingOptions ping;
};

// Opening URLs and files runs `xdg-open <argument>`; files are passed as absolute paths, so an
// argument can never be taken for an option. Sharing puts subject + "\n" + text on the clipboard
// (Shared), or reports NotShared without one. No Java bridge; id Other. Notices: "Copied to the
// clipboard" after a share; "No program on this computer opens .EXT files" and "Could not open the
// link" when xdg-open cannot start or ends unsuccessfully.
std::unique_ptr<Platform> MakeDesktopPlatform(DesktopPlatformOptions options);

}  // namespace kribble
