// UiPainter: textured, tinted rectangles on the canvas (private to the window backend).
#pragma once

#include <glm/glm.hpp>

#include "engine/core/result.hpp"
#include "engine/ui/color.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/window/canvas_view.hpp"
#include "engine/window/gl_functions.hpp"
#include "engine/window/gl_program.hpp"

namespace kribble {

class UiPainter {
 public:
  UiPainter() = default;
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  Status Init();
  // Sets the state for canvas drawing; everything is clipped to the canvas.
  void Begin(const CanvasView& view);
  // uv: left, top, right, bottom in texture coordinates (rows from the top).
  void Draw(GLuint texture, const Rect& canvasRect, glm::vec4 uv, Color color);
  GLuint white() const { return white_; }
  int drawCalls() const { return drawCalls_; }
  // A rectangle whose pixels are already there counts as drawn.
  void CountDrawn() { ++drawCalls_; }
  void ResetCount() { drawCalls_ = 0; }

 private:
  GlProgram program_;
  GLuint vao_ = 0, vbo_ = 0, white_ = 0;
  GLint rect_ = -1, uv_ = -1, toNdc_ = -1, color_ = -1;
  int drawCalls_ = 0;
};

}  // namespace kribble
