/*
 * Thin wrappers over dlopen and dlsym that keep the first failure's text, so several lookups can
 * share one error string.
 */
#include "engine/core/shared_library.hpp"

#include <dlfcn.h>

namespace kribble {

void* OpenSharedLibrary(const std::string& file, std::string& error) {
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && error.empty()) {
    const char* why = dlerror();
    error = "cannot load " + file + ": " + (why ? why : "not found");
  }
  return handle;
}

void* FindSharedSymbol(void* library, const char* name, std::string& error) {
  void* symbol = dlsym(library, name);
  if (!symbol && error.empty()) error = std::string("the library has no ") + name;
  return symbol;
}

}  // namespace kribble
