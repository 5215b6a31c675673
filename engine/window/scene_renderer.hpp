// SceneRenderer: draws the scene with OpenGL every frame, in hierarchy order, onto the letterboxed
// canvas: images, raw images, texts, and the 3D viewer's player model.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/object.hpp"
#include "engine/core/result.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/window/canvas_view.hpp"
#include "engine/window/render_stats.hpp"
#include "engine/window/renderer_options.hpp"

namespace kribble {

class Engine;
class SceneObject;

class SceneRenderer {
 public:
  explicit SceneRenderer(RendererOptions options = {});
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs the window's GL context to be current. Fails when the shaders do not build; missing fonts
  // only leave texts out (fontError says why).
  Status Init();
  const std::string& fontError() const;
  // Draws one frame into the current framebuffer of the given size.
  void Draw(const Engine& engine, glm::ivec2 framebufferSize);

  const CanvasView& view() const;
  // The viewer object and the canvas area it was drawn into in the last frame; null when not drawn.
  SceneObject* drawnViewer() const;
  // The object at whose place in the hierarchy the viewer was drawn (its area, or itself).
  SceneObject* viewerSlot() const;
  Rect viewerArea() const;
  const RenderStats& stats() const;

  // The button under the pointer and the one held down by it, drawn lighter and darker; null: none.
  void SetPointerState(SceneObject* hovered, SceneObject* pressed);
  // A notice of the platform, drawn over everything; empty: none.
  void SetNotice(std::string text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kribble
