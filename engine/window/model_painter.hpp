// ModelPainter: the player model's body parts as skin-mapped boxes with depth testing (private to
// the window backend).
#pragma once

#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/result.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/window/draw_list.hpp"
#include "engine/window/gl_functions.hpp"
#include "engine/window/gl_program.hpp"
#include "engine/window/skin_box.hpp"

namespace kribble {

class ModelPainter {
 public:
  ModelPainter() = default;
  ~ModelPainter();
  ModelPainter(const ModelPainter&) = delete;
  ModelPainter& operator=(const ModelPainter&) = delete;

  Status Init();
  // Starts a viewer pass into a viewport (framebuffer pixels) with the camera's view-projection;
  // the depth within the scissor is cleared unless the caller has set it far already.
  void Begin(int x, int y, int width, int height, const glm::mat4& viewProjection, bool depthFar = false);
  // Parts of one texture and one layer, drawn in order in one draw (a few for many parts). Their
  // boxes stay in a buffer while the same parts come again at this place of the pass; from frame to
  // frame only their transforms change.
  void DrawParts(GLuint texture, std::span<const PartItem> parts);
  void End();
  int drawCalls() const { return drawCalls_; }
  void ResetCount() { drawCalls_ = 0; }

 private:
  // One draw's boxes: the variants they show, in order, in a buffer of their own.
  struct Run {
    GLuint vao = 0, vbo = 0;
    std::vector<int> variants;
  };
  GlProgram program_;
  std::vector<Run> runs_;
  size_t nextRun_ = 0;  // in this pass
  std::vector<glm::mat4> transforms_;  // reused from draw to draw
  GLint parts_ = -1, uvScale_ = -1, outer_ = -1;
  glm::mat4 viewProjection_{1.0f};
  int drawCalls_ = 0;
};

}  // namespace kribble
