// ModelPainter: the player model's body parts as skin-mapped boxes with depth testing (private to
// the window backend).
#pragma once

#include <glm/glm.hpp>

#include "engine/core/result.hpp"
#include "engine/gfx/renderer.hpp"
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
  // Starts a viewer pass into a viewport (framebuffer pixels) with the camera's view-projection.
  void Begin(int x, int y, int width, int height, const glm::mat4& viewProjection);
  // One layer of one part; model maps the unit box to the world.
  void DrawPart(GLuint texture, int textureWidth, int textureHeight, SkinPart part, bool slimArms, SkinLayer layer,
                const glm::mat4& model);
  void End();
  int drawCalls() const { return drawCalls_; }
  void ResetCount() { drawCalls_ = 0; }

 private:
  GlProgram program_;
  GLuint vao_ = 0, vbo_ = 0;
  GLint mvp_ = -1, uvScale_ = -1, outer_ = -1;
  glm::mat4 viewProjection_{1.0f};
  int drawCalls_ = 0;
};

}  // namespace kribble
