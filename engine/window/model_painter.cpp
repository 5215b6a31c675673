/*
 * Draws skin-textured boxes in a depth-tested pass: Begin sets the GL state and rewinds a run
 * counter, DrawParts takes one run for each draw of up to sixteen parts, and End turns blending
 * back on. A run keeps its vertex buffer between passes and refills it only when the box variants
 * at its place differ, while matrices are sent for every draw. Init has to succeed first, as it
 * builds the program.
 */
#include "engine/window/model_painter.hpp"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

namespace kribble {

namespace {

// Parts a draw takes at most: its transforms are one uniform array.
constexpr size_t kPartsPerDraw = 16;

// The array size must equal kPartsPerDraw; slot arrives as a float and picks the matrix.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 skinPixel;
layout(location = 2) in float shade;
layout(location = 3) in float slot;
uniform mat4 parts[16];
uniform vec2 uvScale;
out vec2 uv;
out float brightness;
void main() {
  gl_Position = parts[int(slot)] * vec4(position, 1.0);
  uv = skinPixel * uvScale;
  brightness = shade;
}
)";

// The inner layer ignores alpha and comes out opaque; the outer one discards texels below half
// alpha, which also keeps them out of the depth buffer.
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

// box has to stay first: attribute offsets taken within SkinVertex are used as offsets into this
// struct.
struct PartVertex {
  SkinVertex box;
  float slot;  // the part's place in its draw: which transform moves it
};

// Packs the four choices into one number, distinct for each combination: part value 2, slim, not
// legacy, outer gives ((2 * 2 + 1) * 2 + 0) * 2 + 1 = 21.
int VariantIndex(SkinPart part, bool slim, SkinFormat format, SkinLayer layer) {
  return ((static_cast<int>(part) * 2 + (slim ? 1 : 0)) * 2 + (format == SkinFormat::Legacy64x32 ? 1 : 0)) * 2 +
         (layer == SkinLayer::Outer ? 1 : 0);
}

}  // namespace

ModelPainter::~ModelPainter() {
  for (Run& run : runs_) {
    if (run.vbo) glDeleteBuffers(1, &run.vbo);
    if (run.vao) glDeleteVertexArrays(1, &run.vao);
  }
}

Status ModelPainter::Init() {
  if (auto built = program_.Build(kVertex, kFragment); !built) return built;
  parts_ = program_.uniform("parts");
  uvScale_ = program_.uniform("uvScale");
  outer_ = program_.uniform("outer");
  return Status::Ok();
}

void ModelPainter::Begin(int x, int y, int width, int height, const glm::mat4& viewProjection, bool depthFar) {
  viewProjection_ = viewProjection;
  // Lets the nth draw of this pass meet the buffer that the nth draw of an earlier pass filled.
  nextRun_ = 0;
  glViewport(x, y, width, height);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  if (!depthFar) glClear(GL_DEPTH_BUFFER_BIT);  // within the scissor, so only the viewer's area
  glUseProgram(program_.id());
  glActiveTexture(GL_TEXTURE0);
}

void ModelPainter::DrawParts(GLuint texture, std::span<const PartItem> parts) {
  if (parts.empty()) return;
  const Texture& skin = *parts.front().texture;
  const int textureWidth = skin.width(), textureHeight = skin.height();
  if (textureWidth <= 0 || textureHeight <= 0) return;
  const SkinFormat format = SkinFormatOf(textureWidth, textureHeight);
  const SkinLayer layer = parts.front().layer;
  // One skin pixel is width / 64 texels whatever the picture's size.
  const float texelsPerSkinPixel = static_cast<float>(textureWidth) / 64.0f;
  glBindTexture(GL_TEXTURE_2D, texture);
  // Maps skin pixels to 0..1: the v factor is 1/64 for a 64 x 64 picture, and 1/32 for 64 x 32 or
  // 128 x 64.
  glUniform2f(uvScale_, 1.0f / 64.0f, texelsPerSkinPixel / static_cast<float>(textureHeight));
  glUniform1i(outer_, layer == SkinLayer::Outer ? 1 : 0);
  for (size_t first = 0; first < parts.size(); first += kPartsPerDraw) {
    const std::span<const PartItem> some = parts.subspan(first, std::min(kPartsPerDraw, parts.size() - first));
    // Growing may move the runs, so the reference is taken afterwards; Run has no destructor, so
    // moving one deletes no GL object.
    if (nextRun_ == runs_.size()) runs_.emplace_back();
    Run& run = runs_[nextRun_++];
    // The sizes go first, as std::equal reads one variant for each part; a new run has none and so
    // gets filled.
    const bool same = run.variants.size() == some.size() &&
                      std::equal(some.begin(), some.end(), run.variants.begin(), [&](const PartItem& p, int v) {
                        return VariantIndex(p.part, p.slimArms, format, layer) == v;
                      });
    if (!run.vao) {
      glGenVertexArrays(1, &run.vao);
      glGenBuffers(1, &run.vbo);
      glBindVertexArray(run.vao);
      glBindBuffer(GL_ARRAY_BUFFER, run.vbo);
      const GLsizei stride = sizeof(PartVertex);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SkinVertex, x)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SkinVertex, u)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SkinVertex, shade)));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PartVertex, slot)));
    } else {
      glBindVertexArray(run.vao);
    }
    if (!same) {
      run.variants.clear();
      std::vector<PartVertex> vertices;
      vertices.reserve(some.size() * 36);
      for (size_t i = 0; i < some.size(); ++i) {
        const PartItem& p = some[i];
        run.variants.push_back(VariantIndex(p.part, p.slimArms, format, layer));
        for (const SkinVertex& v : BuildSkinBox(p.part, p.slimArms, layer, format)) {
          vertices.push_back({v, static_cast<float>(i)});
        }
      }
      // The vertex array does not record this binding, so a reused run has to bind its buffer
      // again.
      glBindBuffer(GL_ARRAY_BUFFER, run.vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(PartVertex)), vertices.data(),
                   GL_STATIC_DRAW);
    }
    transforms_.clear();
    for (const PartItem& p : some) transforms_.push_back(viewProjection_ * p.model);
    glUniformMatrix4fv(parts_, static_cast<GLsizei>(transforms_.size()), GL_FALSE, glm::value_ptr(transforms_.front()));
    // Counts on BuildSkinBox giving 36 vertices a part: six faces of two triangles.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(some.size() * 36));
    ++drawCalls_;
  }
}

void ModelPainter::End() {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
}

}  // namespace kribble
