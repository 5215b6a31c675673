// kribble: the companion app of one add-on, on its own small engine.
#include <malloc.h>

#include <iostream>

#include "main/app_main.hpp"

// Fontconfig keeps its caches to the process's end, linked by offsets that the leak check of a
// sanitizer build cannot follow; FFmpeg's SRT library, opened with the first video, now and then
// keeps a small block of its own start-up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libsrt\n"; }
// Quietly: what the run writes on standard error is its own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  // An arena of a thread's own keeps the pages that thread once used; the threads share one.
  mallopt(M_ARENA_MAX, 2);
  std::vector<std::string> args(argv + 1, argv + argc);
  auto line = kribble::ParseCommandLine(args);
  if (!line.ok()) {
    std::cerr << "kribble: " << line.error() << "\n" << kribble::kUsage;
    return 2;
  }
  if (line->version) {
    std::cout << kribble::kVersionLine;
    return 0;
  }
  if (line->help) {
    std::cout << kribble::kUsage;
    return 0;
  }
  return kribble::RunKribble(*line);
}
