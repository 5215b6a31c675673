/*
 * Sets environment variables for this process and remembers their names, so that the list built
 * for child programs can leave them out.
 */
#include "engine/platform/own_environment.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

extern char** environ;

namespace kribble {
namespace {

std::mutex ownMutex;
std::vector<std::string>& OwnNames() {
  static std::vector<std::string> names;
  return names;
}

bool IsOwn(const char* entry) {
  for (const std::string& name : OwnNames()) {
    // The '=' test keeps a name from matching a longer one: FOO matches "FOO=1" but not
    // "FOOBAR=1".
    if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') return true;
  }
  return false;
}

}  // namespace

void SetOwnEnvironment(const char* name, const char* value) {
  std::lock_guard lock(ownMutex);
  // A variable that was already there is not recorded as ours, so children still get it.
  if (std::getenv(name) != nullptr) return;
  if (setenv(name, value, 0) == 0) OwnNames().emplace_back(name);
}

std::vector<char*> EnvironmentForChildren() {
  std::lock_guard lock(ownMutex);
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!IsOwn(*entry)) entries.push_back(*entry);
  }
  // exec expects the list to end in a null pointer.
  entries.push_back(nullptr);
  return entries;
}

}  // namespace kribble
