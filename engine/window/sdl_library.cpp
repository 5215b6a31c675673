/*
 * Opens SDL2 on the first call and fills one table of function pointers, which each later call
 * returns unchanged, a failed load included.
 */
#include "engine/window/sdl_library.hpp"

#include <atomic>
#include <utility>

#include "engine/core/shared_library.hpp"

namespace kribble {

namespace {
std::atomic<bool> loaded{false};
}

const SdlLibrary& Sdl() {
  static const SdlLibrary library = [] {
    SdlLibrary l;
    // The major versions that these headers describe.
    void* sdl = OpenSharedLibrary("libSDL2-2.0.so.0", l.error);
#define KRIBBLE_RESOLVE(lib, name) ResolveFunction(lib, #name, l.name, l.error);
    KRIBBLE_SDL_FUNCTIONS(KRIBBLE_RESOLVE)
#undef KRIBBLE_RESOLVE
    if (!l.error.empty()) {
      // The message is saved first, as the reset clears the error along with any pointers already
      // resolved.
      std::string why = "SDL2: " + l.error;
      l = SdlLibrary{};
      l.error = std::move(why);
    }
    loaded = l.error.empty();
    return l;
  }();
  return library;
}

bool SdlLoaded() { return loaded; }

}  // namespace kribble
