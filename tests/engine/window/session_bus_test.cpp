// SDL's start is spared a bus launch only where none could start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/window/window.hpp"

namespace kribble::testing {
namespace {

namespace fs = std::filesystem;

TEST(SessionBus, ALaunchIsPossibleOnlyWithARunnableDbusLaunchWhereTheLibraryLooks) {
  const fs::path root = fs::temp_directory_path() / ("kribble-bus-" + std::to_string(::getpid()));
  // Process ids are reused, so an earlier run that broke off may have left a directory of this
  // name.
  fs::remove_all(root);
  for (const char* dir : {"installed", "runnable", "plain", "empty"}) fs::create_directories(root / dir);
  auto place = [&](const char* dir, bool runnable) {
    const fs::path file = root / dir / "dbus-launch";
    // The temporary stream closes at the end of this statement, so the file exists and is written
    // out before its mode is changed.
    std::ofstream(file) << "#!/bin/sh\n";
    ::chmod(file.c_str(), runnable ? 0755 : 0644);
  };
  place("runnable", true);
  place("plain", false);
  const std::string empty = (root / "empty").string(), runnable = (root / "runnable").string(),
                    plain = (root / "plain").string();
  // Each case varies where the one runnable file can be found. The search path is a
  // colon-separated list; in the third case the runnable directory comes after an empty directory
  // and an empty entry, so the search has to get past both to find it.
  struct Case {
    const char* what;
    std::string searchPath, installedDir;
    bool possible;
  } cases[] = {
      {"nowhere", empty + ":" + plain, empty, false},
      {"no search path", "", empty, false},
      {"on the search path, last", empty + "::" + runnable, empty, true},
      {"on the search path, first", runnable + ":" + empty, empty, true},
      {"where it was installed", empty, runnable, true},
      {"a file that cannot be run", plain, plain, false},
  };
  // The case's name is printed on failure, since true against false alone would not tell which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(BusLaunchPossible(c.searchPath, c.installedDir), c.possible) << c.what;
  fs::remove_all(root);
}

}  // namespace
}  // namespace kribble::testing
