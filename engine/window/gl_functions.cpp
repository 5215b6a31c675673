/*
 * Defines the pointers behind the renderer's GL names, fills them through the caller's lookup and
 * searches the context's extensions by name, which needs the pointers filled first.
 */
#include "engine/window/gl_functions.hpp"

#include <cstring>

#define KRIBBLE_GL_DEFINE(type, name) type kribble_gl_##name = nullptr;
KRIBBLE_GL_FUNCTIONS(KRIBBLE_GL_DEFINE)
KRIBBLE_GL_OPTIONAL_FUNCTIONS(KRIBBLE_GL_DEFINE)
#undef KRIBBLE_GL_DEFINE

namespace kribble {

std::string LoadGlFunctions(void* (*getProcAddress)(const char*)) {
  std::string missing;
// Loading goes on past a miss, but only the first name is kept: with glClear and glViewport both
// absent, the error names glClear.
#define KRIBBLE_GL_LOAD(type, name)                                               \
  kribble_gl_##name = reinterpret_cast<type>(getProcAddress(#name));              \
  if (!kribble_gl_##name && missing.empty()) missing = "no OpenGL function " #name;
  KRIBBLE_GL_FUNCTIONS(KRIBBLE_GL_LOAD)
#undef KRIBBLE_GL_LOAD
#define KRIBBLE_GL_LOAD_OPTIONAL(type, name) kribble_gl_##name = reinterpret_cast<type>(getProcAddress(#name));
  KRIBBLE_GL_OPTIONAL_FUNCTIONS(KRIBBLE_GL_LOAD_OPTIONAL)
#undef KRIBBLE_GL_LOAD_OPTIONAL
  return missing;
}

bool HasGlExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    // A core context gives its extensions one index at a time, so each is compared as a whole
    // name.
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

}  // namespace kribble
