/*
 * Converts the window's saved placement to and from text, and works out the desktop's whole-number
 * scale. ReadWindowState parses the format that WindowStateText produces, and keeps a missing
 * file, which is an ordinary empty result, apart from a damaged one, which is an error. The scale
 * comes from the first source that gives a usable value: the environment, then the X resources,
 * then 1.
 */
#include "main/window_state.hpp"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/command/command.hpp"
#include "engine/core/shared_library.hpp"
#include "engine/storage/storage.hpp"

namespace kribble {

namespace {

constexpr int kMaxScale = 8;
// Larger than any screen: a value past it is a broken file, not a window.
constexpr int kMaxCoordinate = 100000;

// Out-of-range words are refused, not clamped: "0" or "9" counts as not set, so the caller moves
// on to its next source.
std::optional<int> ScaleWord(std::string_view word) {
  auto value = ParseInt(TrimSpaces(word));
  if (!value || *value < 1 || *value > kMaxScale) return std::nullopt;
  return value;
}

// The X server's resource text, as `xrdb -query` prints it; libX11 is there whenever X is.
std::optional<std::string> XResources() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return std::nullopt;
  std::string error;
  void* x11 = OpenSharedLibrary("libX11.so.6", error);
  if (!x11) return std::nullopt;
  void* (*openDisplay)(const char*) = nullptr;
  char* (*resources)(void*) = nullptr;
  int (*closeDisplay)(void*) = nullptr;
  ResolveFunction(x11, "XOpenDisplay", openDisplay, error);
  ResolveFunction(x11, "XResourceManagerString", resources, error);
  ResolveFunction(x11, "XCloseDisplay", closeDisplay, error);
  // The three lookups share one error text, so a single failed one ends the attempt before any of
  // the pointers is called.
  if (!error.empty()) return std::nullopt;
  void* connection = openDisplay(nullptr);
  if (!connection) return std::nullopt;
  const char* text = resources(connection);
  // The string belongs to the connection, so it has to be copied before XCloseDisplay frees it.
  std::optional<std::string> found = text ? std::optional<std::string>(text) : std::nullopt;
  closeDisplay(connection);
  return found;
}

}  // namespace

std::string WindowStatePath(const std::string& dataDir) { return dataDir + "/window.ini"; }

Result<std::optional<WindowPlacement>> ReadWindowState(const std::string& path) {
  if (!Storage::Exists(path)) return std::optional<WindowPlacement>{};
  auto bytes = Storage::ReadAll(path);
  if (!bytes) return Error{"the window state " + path + " cannot be read: " + bytes.error()};
  std::istringstream lines(std::string(bytes->begin(), bytes->end()));
  std::optional<int> x, y, width, height;
  std::string line;
  while (std::getline(lines, line)) {
    std::string_view text = TrimSpaces(line);
    if (text.empty() || text.front() == '#') continue;
    const size_t equals = text.find('=');
    const std::string key(TrimSpaces(text.substr(0, equals)));
    // A line without '=' gets no value and is refused as a bad line before its key is looked at.
    const auto value = equals == std::string_view::npos ? std::nullopt : ParseInt(TrimSpaces(text.substr(equals + 1)));
    if (!value || std::abs(*value) > kMaxCoordinate) return Error{"the window state " + path + " has a bad line: " + line};
    if (key == "x") x = value;
    else if (key == "y") y = value;
    else if (key == "width") width = value;
    else if (key == "height") height = value;
    else return Error{"the window state " + path + " has an unknown key " + key};
  }
  // The keys may come in any order and a repeated one keeps its last value, but all four must
  // appear. Position may be zero or negative, size may not.
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) {
    return Error{"the window state " + path + " needs x, y, width and height"};
  }
  return std::optional<WindowPlacement>(WindowPlacement{*x, *y, *width, *height});
}

std::string WindowStateText(const WindowPlacement& p) {
  return "# Kribble's window as it was left\nx=" + std::to_string(p.x) + "\ny=" + std::to_string(p.y) +
         "\nwidth=" + std::to_string(p.width) + "\nheight=" + std::to_string(p.height) + "\n";
}

int DesktopScaleFrom(const char* gdkScale, const std::optional<std::string>& xResources) {
  if (gdkScale) {
    if (auto scale = ScaleWord(gdkScale)) return *scale;
  }
  if (xResources) {
    std::istringstream lines(*xResources);
    std::string line;
    while (std::getline(lines, line)) {
      std::string_view text = TrimSpaces(line);
      if (text.rfind("Xft.dpi:", 0) != 0) continue;
      auto dpi = ParseNumber(TrimSpaces(text.substr(8)));
      // The first Xft.dpi line decides: an unusable number there ends the search and gives 1.
      if (!dpi || *dpi <= 0) break;
      // 144 dpi is 1.5 and rounds to 2, 120 is 1.25 and gives 1; 40 rounds to 0 and is raised to
      // 1.
      const long scale = std::lround(*dpi / 96.0);
      return static_cast<int>(std::clamp(scale, 1L, static_cast<long>(kMaxScale)));
    }
  }
  return 1;
}

int DesktopScale() {
  const char* gdk = std::getenv("GDK_SCALE");
  // A usable GDK_SCALE is answered here, so no X connection is opened for it.
  if (gdk && ScaleWord(gdk)) return *ScaleWord(gdk);
  return DesktopScaleFrom(nullptr, XResources());
}

}  // namespace kribble
