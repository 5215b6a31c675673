/*
 * Finds the user's pictures folder from the environment, then from the user-dirs.dirs file, then
 * from a default under the home directory. The parser takes its text and home as arguments and
 * reads no files or variables itself.
 */
#include "engine/platform/pictures_directory.hpp"

#include <cstdlib>

#include "engine/storage/storage.hpp"

namespace kribble {
namespace {

std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  // Also drops '\r', so a file with Windows line ends still has its closing quote last.
  size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> PicturesDirectoryFromUserDirs(std::string_view text, const std::string& home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string line = Trim(text.substr(0, end));
    // A last line without a newline uses up the whole text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::string key = "XDG_PICTURES_DIR=";
    if (!line.starts_with(key)) continue;
    std::string value = line.substr(key.size());
    // The length test comes first because a lone quote is both front and back.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    std::string path;
    if (value.starts_with("$HOME")) {
      std::string rest = value.substr(5);
      // Refuses a longer variable name such as $HOMEWORK; only $HOME itself or $HOME/ counts.
      if (!rest.empty() && rest.front() != '/') continue;
      // With home "/home/me", "$HOME/Pics/" gives "/home/me/Pics/", and the slash is cut below.
      path = home + rest;
    } else if (value.starts_with("/")) {
      path = value;
    } else {
      continue;
    }
    // Both sides of the comparison below lose their slashes, so "$HOME/" is also seen as the home
    // directory. Such an entry clears an earlier one, while a malformed line leaves it standing.
    path = WithoutTrailingSlash(path);
    // The last entry wins, as when the file is sourced by a shell.
    found = path == WithoutTrailingSlash(home) ? std::nullopt : std::optional<std::string>(path);
  }
  return found;
}

std::string DefaultPicturesDirectory() {
  if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && env[0] == '/') return WithoutTrailingSlash(env);
  const char* homeEnv = std::getenv("HOME");
  // Without HOME the current directory takes its place, giving "./Pictures" at the end.
  std::string home = (homeEnv && homeEnv[0] != '\0') ? WithoutTrailingSlash(homeEnv) : ".";
  const char* configEnv = std::getenv("XDG_CONFIG_HOME");
  std::string config = (configEnv && configEnv[0] == '/') ? WithoutTrailingSlash(configEnv) : home + "/.config";
  if (auto bytes = Storage::ReadAll(config + "/user-dirs.dirs")) {
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // A disabled entry gives nullopt just as a missing one does, so both end at the default below.
    if (auto path = PicturesDirectoryFromUserDirs(text, home)) return *path;
  }
  return home + "/Pictures";
}

}  // namespace kribble
