/*
 * Draws textured, tinted rectangles by stretching one unit square, so a draw changes only uniforms
 * and the bound texture. Init must succeed first, with the GL context current; Begin then sets the
 * state that the Draw calls after it rely on, and must run again once other code has changed that
 * state.
 */
#include "engine/window/ui_painter.hpp"

namespace kribble {

namespace {

// Canvas y grows upwards while uv rows count from the top, so corner.y 0 takes the bottom edge
// uvRect.w and corner.y 1 the top edge uvRect.y.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 corner;
uniform vec4 rect;
uniform vec4 uvRect;
uniform vec4 toNdc;
out vec2 uv;
void main() {
  vec2 p = rect.xy + corner * rect.zw;
  gl_Position = vec4(p * toNdc.xy + toNdc.zw, 0.0, 1.0);
  uv = vec2(mix(uvRect.x, uvRect.z, corner.x), mix(uvRect.w, uvRect.y, corner.y));
}
)";

const char* kFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D tex;
uniform vec4 color;
out vec4 fragment;
void main() { fragment = texture(tex, uv) * color; }
)";

}  // namespace

UiPainter::~UiPainter() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (white_) glDeleteTextures(1, &white_);
}

Status UiPainter::Init() {
  if (auto built = program_.Build(kVertex, kFragment); !built) return built;
  rect_ = program_.uniform("rect");
  uv_ = program_.uniform("uvRect");
  toNdc_ = program_.uniform("toNdc");
  color_ = program_.uniform("color");
  const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // One white texel leaves the tint unchanged, so drawing with it gives a plain rectangle in the
  // colour.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  return Status::Ok();
}

void UiPainter::Begin(const CanvasView& view) {
  glViewport(0, 0, view.framebufferWidth, view.framebufferHeight);
  PixelRect canvas = view.canvasPixels();
  glEnable(GL_SCISSOR_TEST);
  glScissor(canvas.x, canvas.y, canvas.width, canvas.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so that an opaque target stays opaque: 0.5 over 1 gives 0.5 +
  // 0.5 * 1 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_.id());
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
  // A framebuffer without size would divide by zero below. With width 800, scale 2 and offsetX
  // 100, canvas x 150 is pixel 400, and 150 * 0.005 - 0.75 = 0, the centre.
  float fbW = static_cast<float>(view.framebufferWidth > 0 ? view.framebufferWidth : 1);
  float fbH = static_cast<float>(view.framebufferHeight > 0 ? view.framebufferHeight : 1);
  // canvas -> pixels -> NDC in one multiply-add
  glUniform4f(toNdc_, 2 * view.scale / fbW, 2 * view.scale / fbH, 2 * view.offsetX / fbW - 1,
              2 * view.offsetY / fbH - 1);
}

void UiPainter::Draw(GLuint texture, const Rect& r, glm::vec4 uv, Color c) {
  // What cannot show is left out of drawCalls_ too.
  if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform4f(rect_, r.x, r.y, r.width, r.height);
  glUniform4f(uv_, uv.x, uv.y, uv.z, uv.w);
  glUniform4f(color_, c.r, c.g, c.b, c.a);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++drawCalls_;
}

}  // namespace kribble
