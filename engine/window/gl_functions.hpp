// The OpenGL 3.3 core functions the renderer calls, looked up through SDL once a window has its
// context: a run without a window then maps no GL library at all, not even a loader.
#pragma once

#include <GL/glcorearb.h>

#include <string>

// The one list that the pointers' declarations, definitions and loading are all made from: each
// use passes a macro as X, which receives the pointer type and the GL name. A new function needs a
// line here and an alias at the end of the header; without the alias its plain name does not reach
// the pointer. The order matters only to the error text, since LoadGlFunctions names the first
// entry that it cannot find. An entry here is required, so its absence makes loading report an
// error.
#define KRIBBLE_GL_FUNCTIONS(X) \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture) \
  X(PFNGLATTACHSHADERPROC, glAttachShader) \
  X(PFNGLBINDBUFFERPROC, glBindBuffer) \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
  X(PFNGLBINDTEXTUREPROC, glBindTexture) \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) \
  X(PFNGLBUFFERDATAPROC, glBufferData) \
  X(PFNGLCLEARPROC, glClear) \
  X(PFNGLCLEARCOLORPROC, glClearColor) \
  X(PFNGLCOMPILESHADERPROC, glCompileShader) \
  X(PFNGLCOPYTEXIMAGE2DPROC, glCopyTexImage2D) \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram) \
  X(PFNGLCREATESHADERPROC, glCreateShader) \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) \
  X(PFNGLDELETESHADERPROC, glDeleteShader) \
  X(PFNGLDELETETEXTURESPROC, glDeleteTextures) \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) \
  X(PFNGLDEPTHFUNCPROC, glDepthFunc) \
  X(PFNGLDEPTHMASKPROC, glDepthMask) \
  X(PFNGLDEPTHRANGEPROC, glDepthRange) \
  X(PFNGLDISABLEPROC, glDisable) \
  X(PFNGLDRAWARRAYSPROC, glDrawArrays) \
  X(PFNGLENABLEPROC, glEnable) \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer) \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D) \
  X(PFNGLGENBUFFERSPROC, glGenBuffers) \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) \
  X(PFNGLGENTEXTURESPROC, glGenTextures) \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays) \
  X(PFNGLGETERRORPROC, glGetError) \
  X(PFNGLGETINTEGERVPROC, glGetIntegerv) \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv) \
  X(PFNGLGETSTRINGIPROC, glGetStringi) \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram) \
  X(PFNGLPIXELSTOREIPROC, glPixelStorei) \
  X(PFNGLREADBUFFERPROC, glReadBuffer) \
  X(PFNGLREADPIXELSPROC, glReadPixels) \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage) \
  X(PFNGLSCISSORPROC, glScissor) \
  X(PFNGLSHADERSOURCEPROC, glShaderSource) \
  X(PFNGLTEXIMAGE2DPROC, glTexImage2D) \
  X(PFNGLTEXPARAMETERIPROC, glTexParameteri) \
  X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D) \
  X(PFNGLUNIFORM1IPROC, glUniform1i) \
  X(PFNGLUNIFORM2FPROC, glUniform2f) \
  X(PFNGLUNIFORM4FPROC, glUniform4f) \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv) \
  X(PFNGLUSEPROGRAMPROC, glUseProgram) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) \
  X(PFNGLVIEWPORTPROC, glViewport)

// Functions beyond OpenGL 3.3, null where the driver has none; an extension says whether one works.
#define KRIBBLE_GL_OPTIONAL_FUNCTIONS(X) X(PFNGLFRAMEBUFFERPARAMETERIPROC, glFramebufferParameteri)

// For glClear this gives "extern PFNGLCLEARPROC kribble_gl_glClear;". The semicolon is part of the
// macro because the list puts nothing between its entries. The prefix keeps the variables from
// clashing at link time with the functions a GL library exports under the plain names.
#define KRIBBLE_GL_DECLARE(type, name) extern type kribble_gl_##name;
KRIBBLE_GL_FUNCTIONS(KRIBBLE_GL_DECLARE)
KRIBBLE_GL_OPTIONAL_FUNCTIONS(KRIBBLE_GL_DECLARE)
#undef KRIBBLE_GL_DECLARE

namespace kribble {

// Looks every function up with getProcAddress (SDL_GL_GetProcAddress, with a current context); the
// error names the first that is missing. Empty on success.
std::string LoadGlFunctions(void* (*getProcAddress)(const char*));
// Whether the current context names the extension.
bool HasGlExtension(const char* name);

}  // namespace kribble

// From here on a plain GL name stands for its pointer: glClear(mask) becomes
// kribble_gl_glClear(mask), a call through a variable that is null until LoadGlFunctions has
// filled it. The aliases are already in force where gl_functions.cpp expands the lists, which
// works because its macros use the name only with # and ##, whose operands are not expanded first.
// Used any other way there, glClear would turn into kribble_gl_glClear before the macro saw it.
#define glActiveTexture kribble_gl_glActiveTexture
#define glAttachShader kribble_gl_glAttachShader
#define glBindBuffer kribble_gl_glBindBuffer
#define glBindFramebuffer kribble_gl_glBindFramebuffer
#define glBindRenderbuffer kribble_gl_glBindRenderbuffer
#define glBindTexture kribble_gl_glBindTexture
#define glBindVertexArray kribble_gl_glBindVertexArray
#define glBlendFuncSeparate kribble_gl_glBlendFuncSeparate
#define glBufferData kribble_gl_glBufferData
#define glClear kribble_gl_glClear
#define glClearColor kribble_gl_glClearColor
// Neither compiling nor linking returns a result: the status has to be asked for afterwards with
// glGetShaderiv or glGetProgramiv, as GlProgram does.
#define glCompileShader kribble_gl_glCompileShader
#define glCopyTexImage2D kribble_gl_glCopyTexImage2D
#define glCreateProgram kribble_gl_glCreateProgram
#define glCreateShader kribble_gl_glCreateShader
#define glDeleteBuffers kribble_gl_glDeleteBuffers
#define glDeleteFramebuffers kribble_gl_glDeleteFramebuffers
#define glDeleteProgram kribble_gl_glDeleteProgram
#define glDeleteRenderbuffers kribble_gl_glDeleteRenderbuffers
#define glDeleteShader kribble_gl_glDeleteShader
// The destructor of GpuTextures calls through this pointer for each entry it still holds, so such
// an object has to go while the pointers are loaded and the context is current.
#define glDeleteTextures kribble_gl_glDeleteTextures
#define glDeleteVertexArrays kribble_gl_glDeleteVertexArrays
#define glDepthFunc kribble_gl_glDepthFunc
#define glDepthMask kribble_gl_glDepthMask
#define glDepthRange kribble_gl_glDepthRange
#define glDisable kribble_gl_glDisable
#define glDrawArrays kribble_gl_glDrawArrays
#define glEnable kribble_gl_glEnable
#define glEnableVertexAttribArray kribble_gl_glEnableVertexAttribArray
#define glFramebufferRenderbuffer kribble_gl_glFramebufferRenderbuffer
#define glFramebufferTexture2D kribble_gl_glFramebufferTexture2D
// The alias of the one optional function. Its pointer may be null after a successful
// LoadGlFunctions, so a caller has to check before calling; the required ones need no such check
// once loading has returned an empty string.
#define glFramebufferParameteri kribble_gl_glFramebufferParameteri
#define glGenBuffers kribble_gl_glGenBuffers
#define glGenFramebuffers kribble_gl_glGenFramebuffers
#define glGenRenderbuffers kribble_gl_glGenRenderbuffers
#define glGenTextures kribble_gl_glGenTextures
#define glGenVertexArrays kribble_gl_glGenVertexArrays
#define glGetError kribble_gl_glGetError
// HasGlExtension calls this and glGetStringi, so it can be asked only after LoadGlFunctions has
// succeeded.
#define glGetIntegerv kribble_gl_glGetIntegerv
#define glGetProgramiv kribble_gl_glGetProgramiv
#define glGetShaderInfoLog kribble_gl_glGetShaderInfoLog
#define glGetShaderiv kribble_gl_glGetShaderiv
#define glGetStringi kribble_gl_glGetStringi
// Gives -1 for a name that is not an active uniform of the program, which includes one the GLSL
// compiler dropped as unused; the glUniform calls ignore that location.
#define glGetUniformLocation kribble_gl_glGetUniformLocation
#define glLinkProgram kribble_gl_glLinkProgram
// Sets state of the context, not of a texture: the unpack alignment of 1 that GpuTextures sets
// stays in force for later uploads by other code.
#define glPixelStorei kribble_gl_glPixelStorei
#define glReadBuffer kribble_gl_glReadBuffer
#define glReadPixels kribble_gl_glReadPixels
#define glRenderbufferStorage kribble_gl_glRenderbufferStorage
#define glScissor kribble_gl_glScissor
#define glShaderSource kribble_gl_glShaderSource
#define glTexImage2D kribble_gl_glTexImage2D
#define glTexParameteri kribble_gl_glTexParameteri
#define glTexSubImage2D kribble_gl_glTexSubImage2D
#define glUniform1i kribble_gl_glUniform1i
#define glUniform2f kribble_gl_glUniform2f
#define glUniform4f kribble_gl_glUniform4f
#define glUniformMatrix4fv kribble_gl_glUniformMatrix4fv
#define glUseProgram kribble_gl_glUseProgram
#define glVertexAttribPointer kribble_gl_glVertexAttribPointer
#define glViewport kribble_gl_glViewport
