// Names of the app scene's objects that a theme in the content file may recolour.
#pragma once

#include <array>
#include <string_view>

namespace kribble {

// Objects that carry an Image.
inline constexpr std::array<std::string_view, 13> kThemeImageObjects = {
    "HomeScreen",   "SkinSelectionScreen", "ModScreen1", "AboutScreen", "HowToInstallScreen",
    "InstallScreen", "HowToPlayScreen",    "splashScreen", "RatingCard", "MenuBar",
    "SkinViewer",   "DownloadSlider",      "downloadingImageSlider"};

// Objects that carry a Text.
inline constexpr std::array<std::string_view, 17> kThemeTextObjects = {
    "HomeTitle",    "HomeSubtitle", "SplashTitle",    "SplashSubtitle", "loadingText",  "ModScreen1Title",
    "AboutTitle",   "HowToInstallTitle", "InstallTitle", "HowToPlayTitle", "RatingTitle", "ModeText0",
    "ModeText1",    "ModeText2",    "ModeText3",      "ModeText4",      "ModeText5"};

}  // namespace kribble
