// SceneRenderer: draws the scene with OpenGL in hierarchy order onto the letterboxed canvas: images,
// raw images, texts, and the 3D viewer's player model. Each frame is first recorded as a draw list;
// what lies wholly under an opaque rectangle is left out, and a frame that shows the same as the one
// last presented need not be drawn at all.
#pragma once

#include <memory>
#include <span>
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

  // Needs the window's GL context to be current. Fails when the shaders do not build.
  Status Init();
  // Draws one frame into the current framebuffer of the given size, whatever was drawn before; the
  // next DrawIfChanged draws too, as this frame may never be shown.
  void Draw(const Engine& engine, glm::ivec2 framebufferSize);
  // Draws the frame only when it would show something else than the one last drawn by this call
  // (or after Invalidate); true when it drew, and the caller is to present it.
  bool DrawIfChanged(const Engine& engine, glm::ivec2 framebufferSize);
  // Draws everything straight into the framebuffer, covered or not, as frames were drawn before the
  // renderer kept an offscreen frame and left out what is covered (to measure against).
  void DrawDirect(const Engine& engine, glm::ivec2 framebufferSize);
  // The pixels on screen are no longer known (exposed, resized, lost): the next frame is drawn.
  void Invalidate();
  // The window shows nothing (minimised, hidden): no texture counts as shown until the next
  // recording.
  void ShowNothing();
  // Whether the framebuffer drawn into keeps its pixels from frame to frame (the window presents a
  // part of its back buffer and leaves it as it was): then only what changed is drawn, straight into
  // it. Otherwise small changes are drawn into a kept offscreen frame and copied over.
  void SetBackBufferKept(bool kept);
  // The pixels the last drawn frame changed, the part of the framebuffer to present: one rectangle,
  // as each present waits for the window system.
  PixelRect damage() const;
  // The rectangles it was drawn in (changes far apart are drawn apart); they lie within damage().
  std::span<const PixelRect> drawnRects() const;

  const CanvasView& view() const;
  // The viewer object and the canvas area it was drawn into in the last frame; null when not drawn.
  SceneObject* drawnViewer() const;
  // The object at whose place in the hierarchy the viewer was drawn (its area, or itself).
  SceneObject* viewerSlot() const;
  Rect viewerArea() const;
  const RenderStats& stats() const;

  // The button under the pointer and the one held down by it, drawn lighter and darker; null: none.
  void SetPointerState(SceneObject* hovered, SceneObject* pressed);
  // The control that has the keyboard's focus, ringed; null: no ring.
  void SetFocusRing(SceneObject* focused);
  // A notice of the platform, drawn over everything; empty: none.
  void SetNotice(const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kribble
