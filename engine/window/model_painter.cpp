#include "engine/window/model_painter.hpp"

#include <vector>

#include <glm/gtc/type_ptr.hpp>

namespace kribble {

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 skinPixel;
layout(location = 2) in float shade;
uniform mat4 mvp;
uniform vec2 uvScale;
out vec2 uv;
out float brightness;
void main() {
  gl_Position = mvp * vec4(position, 1.0);
  uv = skinPixel * uvScale;
  brightness = shade;
}
)";

const char* kFragment = R"(#version 330 core
in vec2 uv;
in float brightness;
uniform sampler2D tex;
uniform int outer;
out vec4 fragment;
void main() {
  vec4 c = texture(tex, uv);
  if (outer == 1 && c.a < 0.5) discard;
  fragment = vec4(c.rgb * brightness, 1.0);
}
)";

// Every variant of box lies in one buffer: part, arm width, format and layer pick the range.
int VariantIndex(SkinPart part, bool slim, SkinFormat format, SkinLayer layer) {
  return ((static_cast<int>(part) * 2 + (slim ? 1 : 0)) * 2 + (format == SkinFormat::Legacy64x32 ? 1 : 0)) * 2 +
         (layer == SkinLayer::Outer ? 1 : 0);
}
constexpr int kParts = 6;

}  // namespace

ModelPainter::~ModelPainter() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

Status ModelPainter::Init() {
  if (auto built = program_.Build(kVertex, kFragment); !built) return built;
  mvp_ = program_.uniform("mvp");
  uvScale_ = program_.uniform("uvScale");
  outer_ = program_.uniform("outer");
  std::vector<SkinVertex> vertices(static_cast<size_t>(kParts * 8 * 36));
  for (int p = 0; p < kParts; ++p) {
    for (bool slim : {false, true}) {
      for (SkinFormat format : {SkinFormat::Legacy64x32, SkinFormat::Modern64x64}) {
        for (SkinLayer layer : {SkinLayer::Inner, SkinLayer::Outer}) {
          auto box = BuildSkinBox(static_cast<SkinPart>(p), slim, layer, format);
          int index = VariantIndex(static_cast<SkinPart>(p), slim, format, layer);
          std::copy(box.begin(), box.end(), vertices.begin() + index * 36);
        }
      }
    }
  }
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SkinVertex)), vertices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(SkinVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SkinVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SkinVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SkinVertex, shade)));
  return Status::Ok();
}

void ModelPainter::Begin(int x, int y, int width, int height, const glm::mat4& viewProjection) {
  viewProjection_ = viewProjection;
  glViewport(x, y, width, height);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);  // within the scissor, so only the viewer's area
  glUseProgram(program_.id());
  glBindVertexArray(vao_);
  glActiveTexture(GL_TEXTURE0);
}

void ModelPainter::DrawPart(GLuint texture, int textureWidth, int textureHeight, SkinPart part, bool slimArms,
                            SkinLayer layer, const glm::mat4& model) {
  if (textureWidth <= 0 || textureHeight <= 0) return;
  SkinFormat format = SkinFormatOf(textureWidth, textureHeight);
  // One skin pixel is width / 64 texels whatever the picture's size.
  float texelsPerSkinPixel = static_cast<float>(textureWidth) / 64.0f;
  glm::mat4 mvp = viewProjection_ * model;
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniformMatrix4fv(mvp_, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniform2f(uvScale_, 1.0f / 64.0f, texelsPerSkinPixel / static_cast<float>(textureHeight));
  glUniform1i(outer_, layer == SkinLayer::Outer ? 1 : 0);
  glDrawArrays(GL_TRIANGLES, VariantIndex(part, slimArms, format, layer) * 36, 36);
  ++drawCalls_;
}

void ModelPainter::End() {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
}

}  // namespace kribble
