#include "engine/window/gl_functions.hpp"

#define KRIBBLE_GL_DEFINE(type, name) type kribble_gl_##name = nullptr;
KRIBBLE_GL_FUNCTIONS(KRIBBLE_GL_DEFINE)
#undef KRIBBLE_GL_DEFINE

namespace kribble {

std::string LoadGlFunctions(void* (*getProcAddress)(const char*)) {
  std::string missing;
#define KRIBBLE_GL_LOAD(type, name)                                               \
  kribble_gl_##name = reinterpret_cast<type>(getProcAddress(#name));              \
  if (!kribble_gl_##name && missing.empty()) missing = "no OpenGL function " #name;
  KRIBBLE_GL_FUNCTIONS(KRIBBLE_GL_LOAD)
#undef KRIBBLE_GL_LOAD
  return missing;
}

}  // namespace kribble
