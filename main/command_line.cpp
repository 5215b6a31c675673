/*
 * Turns the arguments into a CommandLine in one pass from left to right, stopping at the first bad
 * one, and holds the texts for help and version.
 */
#include "main/command_line.hpp"

namespace kribble {

// A const at namespace scope is local to its file unless declared extern before, so the header's
// declaration is what lets other files link to this.
const char* const kUsage =
    "usage: kribble [--content FILE] [--data-dir DIR] [--pictures-dir DIR] [--headless] [--script FILE]\n"
    "       kribble --version | --help\n"
    "  --content FILE      the content file (default: assets/demo.toml)\n"
    "  --data-dir DIR      the app's data directory (default: $XDG_DATA_HOME/kribble)\n"
    "  --pictures-dir DIR  where the gallery saves pictures (default: the XDG pictures directory)\n"
    "  --headless          run without a window; driver commands come from --script or standard input\n"
    "  --script FILE       driver commands to run (with or without a window)\n"
    "  --version           print the name and version and exit\n"
    "  --help              print this help and exit\n"
    "exit codes: 0 done, 1 a driver command failed, 2 a bad command line or content\n";

const char* const kVersionLine = "kribble " KRIBBLE_VERSION "\n";

// The program's own name must not be in args, as it would be refused as an unknown option. A
// repeated option keeps its last value.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the shared index i onto the value, so the loop's ++i then skips it: in "--script
    // --headless" the second word becomes the script path. An empty value is refused because empty
    // fields stand for the defaults.
    auto value = [&](std::string& into) -> Status {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Error{a + " needs a value"};
      into = args[++i];
      return Status::Ok();
    };
    if (a == "--content") {
      TRY(value(line.contentPath));
    } else if (a == "--data-dir") {
      TRY(value(line.dataDir));
    } else if (a == "--pictures-dir") {
      TRY(value(line.picturesDir));
    } else if (a == "--script") {
      TRY(value(line.scriptPath));
    } else if (a == "--headless") {
      line.headless = true;
    } else if (a == "--version") {
      line.version = true;
    } else if (a == "--help" || a == "-h") {
      line.help = true;
    } else {
      return Error{"unknown option " + a};
    }
  }
  return line;
}

}  // namespace kribble
