/*
 * Compiles a vertex and a fragment shader and links them into the program the object owns, handing
 * a failure back as an error, with the compiler's log if a shader does not compile.
 */
#include "engine/window/gl_program.hpp"

#include <vector>

namespace kribble {

namespace {

Result<GLuint> Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so that log.data() is a terminated string even when the log is
  // empty.
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  glDeleteShader(shader);
  return Error{std::string("window: shader does not compile: ") + log.data()};
}

}  // namespace

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

Status GlProgram::Build(const char* vertexSource, const char* fragmentSource) {
  auto vs = Compile(GL_VERTEX_SHADER, vertexSource);
  if (!vs) return Error{vs.error()};
  auto fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  if (!fs) {
    glDeleteShader(*vs);
    return Error{fs.error()};
  }
  id_ = glCreateProgram();
  glAttachShader(id_, *vs);
  glAttachShader(id_, *fs);
  glLinkProgram(id_);
  // Attached shaders are only marked for deletion and go with the program. If linking failed, id_
  // stays set and the destructor deletes it.
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) return Error{"window: shader program does not link"};
  return Status::Ok();
}

}  // namespace kribble
