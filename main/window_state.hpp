// The window's size and position between runs, in a small file beside the settings, and the
// desktop's scale that a first window is opened at.
#pragma once

#include <optional>
#include <string>

#include "engine/core/result.hpp"
#include "engine/window/window_options.hpp"

namespace kribble {

// "window.ini" in the data directory.
std::string WindowStatePath(const std::string& dataDir);
// The placement in the file; none when there is no file; an error naming the file when it cannot be used.
Result<std::optional<WindowPlacement>> ReadWindowState(const std::string& path);
std::string WindowStateText(const WindowPlacement& placement);

// GDK_SCALE when it is a whole number from 1 to 8, else Xft.dpi / 96 rounded (from the X server's
// resources), else 1.
int DesktopScale();
// The same from the given texts (absent: not set); what DesktopScale reads them from.
int DesktopScaleFrom(const char* gdkScale, const std::optional<std::string>& xResources);

}  // namespace kribble
