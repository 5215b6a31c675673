// Where the desktop keeps pictures: the XDG pictures directory, found without running anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kribble {

// $XDG_PICTURES_DIR when absolute; else XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (or
// ~/.config/user-dirs.dirs); else ~/Pictures.
std::string DefaultPicturesDirectory();

// The XDG_PICTURES_DIR entry of a user-dirs.dirs text ("$HOME/..." or an absolute path, in double
// quotes); nullopt when missing, malformed, or the home directory itself (which means disabled).
std::optional<std::string> PicturesDirectoryFromUserDirs(std::string_view text, const std::string& home);

}  // namespace kribble
