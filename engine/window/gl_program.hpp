// GlProgram: a linked GLSL program (private to the window backend).
#pragma once

#include <string>

#include "engine/core/result.hpp"
#include "engine/window/gl_functions.hpp"

namespace kribble {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  Status Build(const char* vertexSource, const char* fragmentSource);
  GLuint id() const { return id_; }
  GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

 private:
  GLuint id_ = 0;
};

}  // namespace kribble
