#include "engine/window/scene_renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/gpu_textures.hpp"
#include "engine/window/model_painter.hpp"
#include "engine/window/text_cache.hpp"
#include "engine/window/ui_painter.hpp"

namespace kribble {

namespace {
constexpr uint64_t kSweepEvery = 60;
constexpr float kFieldOfView = glm::radians(30.0f);
constexpr float kViewerMargin = 1.1f;
// How much a button under the pointer brightens and a pressed one darkens.
constexpr float kHoverLighten = 0.18f;
constexpr float kPressedDarken = 0.72f;
// The platform's notice: a dark strip near the top of the canvas.
constexpr Color kNoticeBack{0.02f, 0.02f, 0.03f, 1.0f};
constexpr float kNoticeTop = 1780;
constexpr int kNoticeFontSize = 38;
constexpr float kNoticePadding = 28;

// The old 64 x 32 layout had no transparency; skins from then with a wholly opaque hat area are
// taken to have no hat, or the hat would hide the face.
bool HasLegacyHat(const Texture& skin) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 32; x < 64; ++x) {
      if (skin.GetPixel(x, skin.height() - 1 - y).a < 128) return true;
    }
  }
  return false;
}

SceneObject* FindByName(const SceneObject& object, const std::string& name) {
  if (object.isDestroyed()) return nullptr;
  if (object.name() == name) return const_cast<SceneObject*>(&object);
  for (const auto& child : object.children()) {
    if (SceneObject* found = FindByName(*child, name)) return found;
  }
  return nullptr;
}

// The first object of that name in scene order; unlike Engine::FindObject it allocates nothing,
// as it runs every frame while the object is missing.
SceneObject* FindByName(const Engine& engine, const std::string& name) {
  for (const auto& root : engine.roots()) {
    if (SceneObject* found = FindByName(*root, name)) return found;
  }
  return nullptr;
}

struct ModelPart {
  const MeshRenderer* renderer;
  glm::mat4 world;
};
}  // namespace

struct SceneRenderer::Impl {
  RendererOptions options;
  UiPainter ui;
  ModelPainter model;
  GpuTextures textures;
  TextCache texts;
  bool ready = false;
  std::string fontError;
  CanvasView view;
  RenderStats stats;
  uint64_t frame = 0;
  Ref<SceneObject> viewer;
  Ref<SceneObject> area;
  Ref<SceneObject> drawnViewer;
  Ref<SceneObject> drawnSlot;
  Rect drawnArea;
  std::vector<ModelPart> parts;  // reused from frame to frame
  Ref<SceneObject> hovered;
  Ref<SceneObject> pressed;
  std::string notice;

  void Visit(SceneObject& object, const Rect& parentRect);
  void DrawImage(const Image& image, const Rect& rect, const SceneObject& object);
  void DrawNotice();
  void DrawRawImage(const RawImage& raw, const Rect& rect);
  void DrawText(const Text& text, const Rect& rect);
  void DrawViewer(SceneObject& viewerObject);
  void CollectParts(SceneObject& object, glm::vec3 pivot, float& yMin, float& yMax, float& radius);
  float SnapX(float canvasX) const { return (std::round(view.offsetX + canvasX * view.scale) - view.offsetX) / view.scale; }
  float SnapY(float canvasY) const { return (std::round(view.offsetY + canvasY * view.scale) - view.offsetY) / view.scale; }
};

SceneRenderer::SceneRenderer(RendererOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

SceneRenderer::~SceneRenderer() = default;

Status SceneRenderer::Init() {
  if (auto s = impl_->ui.Init(); !s) return s;
  if (auto s = impl_->model.Init(); !s) return s;
  // Without fonts the rest still draws.
  Status fonts = impl_->texts.Open(impl_->options.regularFont, impl_->options.boldFont);
  if (!fonts) impl_->fontError = fonts.error();
  impl_->ready = true;
  return Status::Ok();
}

const std::string& SceneRenderer::fontError() const { return impl_->fontError; }
const CanvasView& SceneRenderer::view() const { return impl_->view; }
SceneObject* SceneRenderer::drawnViewer() const { return impl_->drawnViewer.get(); }
SceneObject* SceneRenderer::viewerSlot() const { return impl_->drawnSlot.get(); }
Rect SceneRenderer::viewerArea() const { return impl_->drawnArea; }
const RenderStats& SceneRenderer::stats() const { return impl_->stats; }

void SceneRenderer::SetPointerState(SceneObject* hovered, SceneObject* pressed) {
  impl_->hovered = hovered;
  impl_->pressed = pressed;
}

void SceneRenderer::SetNotice(std::string text) { impl_->notice = std::move(text); }

void SceneRenderer::Draw(const Engine& engine, glm::ivec2 framebufferSize) {
  Impl& m = *impl_;
  if (!m.ready) return;
  ++m.frame;
  m.view = CanvasView::Fit(framebufferSize.x, framebufferSize.y);
  m.ui.ResetCount();
  m.model.ResetCount();
  m.stats.modelParts = 0;
  m.drawnViewer = nullptr;
  m.drawnSlot = nullptr;
  // Found again after a scene load replaced the objects.
  if (!m.viewer) m.viewer = FindByName(engine, m.options.viewerObject);
  if (!m.area && !m.options.viewerArea.empty()) m.area = FindByName(engine, m.options.viewerArea);

  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, framebufferSize.x, framebufferSize.y);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  m.ui.Begin(m.view);
  const Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
  for (const auto& root : engine.roots()) m.Visit(*root, canvas);
  if (!m.notice.empty()) m.DrawNotice();
  glDisable(GL_SCISSOR_TEST);

  if (m.frame % kSweepEvery == 0) {
    m.textures.Sweep(m.frame);
    m.texts.Sweep(m.frame);
  }
  ++m.stats.frames;
  m.stats.textureUploads = m.textures.uploads();
  m.stats.renderTextureUploads = m.textures.renderTextureUploads();
  m.stats.textRasterisations = m.texts.rasterisations();
  m.stats.drawCalls = m.ui.drawCalls() + m.model.drawCalls();
}

void SceneRenderer::Impl::Visit(SceneObject& object, const Rect& parentRect) {
  if (object.isDestroyed() || !object.activeInHierarchy()) return;
  Rect rect = parentRect;
  if (auto* layout = object.GetComponent<LayoutRect>()) rect = layout->Resolve(parentRect);
  for (const auto& c : object.components()) {
    if (c->isDestroyed()) continue;
    if (auto* image = dynamic_cast<const Image*>(c.get())) {
      DrawImage(*image, rect, object);
    } else if (auto* raw = dynamic_cast<const RawImage*>(c.get())) {
      DrawRawImage(*raw, rect);
    } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
      DrawText(*text, rect);
    }
  }
  // The model goes where its area is in the hierarchy: over the area's own picture, under what is
  // drawn later (toasts, panels, the overlay), wherever the model's objects sit in the tree.
  SceneObject* slot = options.viewerArea.empty() ? viewer.get() : area.get();
  if (slot == &object && viewer && viewer->activeInHierarchy()) {
    DrawViewer(*viewer);
    ui.Begin(view);
  }
  for (const auto& child : object.children()) Visit(*child, rect);
}

void SceneRenderer::Impl::DrawImage(const Image& image, const Rect& rect, const SceneObject& object) {
  Rect r = rect;
  GLuint texture = ui.white();
  if (image.picture && image.picture->width() > 0 && image.picture->height() > 0) {
    texture = textures.Prepare(image.picture, frame);
    if (image.preserveAspect) {
      float pictureAspect = static_cast<float>(image.picture->width()) / static_cast<float>(image.picture->height());
      float fitW = std::min(r.width, r.height * pictureAspect);
      float fitH = fitW / pictureAspect;
      r = {r.x + (r.width - fitW) * 0.5f, r.y + (r.height - fitH) * 0.5f, fitW, fitH};
    }
  }
  float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
  if (fill <= 0) return;
  r.width *= fill;
  Color color = image.color;
  if (&object == pressed.get()) {
    color = {color.r * kPressedDarken, color.g * kPressedDarken, color.b * kPressedDarken, color.a};
  } else if (&object == hovered.get()) {
    color = {color.r + (1 - color.r) * kHoverLighten, color.g + (1 - color.g) * kHoverLighten,
             color.b + (1 - color.b) * kHoverLighten, color.a};
  }
  ui.Draw(texture, r, {0, 0, fill, 1}, color);
}

void SceneRenderer::Impl::DrawNotice() {
  if (view.scale <= 0) return;
  int pixelSize = static_cast<int>(std::lround(kNoticeFontSize * view.scale));
  int wrapWidth = static_cast<int>(std::floor((kCanvasWidth - 4 * kNoticePadding) * view.scale));
  const TextImage* image = texts.Get(notice, pixelSize, false, wrapWidth, TextAlignment::Center, frame);
  if (!image) return;
  float w = static_cast<float>(image->width) / view.scale;
  float h = static_cast<float>(image->height) / view.scale;
  Rect strip{(kCanvasWidth - w) / 2 - kNoticePadding, kNoticeTop - h - 2 * kNoticePadding, w + 2 * kNoticePadding,
             h + 2 * kNoticePadding};
  ui.Draw(ui.white(), strip, {0, 0, 1, 1}, kNoticeBack);
  ui.Draw(image->texture, {SnapX(strip.x + kNoticePadding), SnapY(strip.y + kNoticePadding), w, h}, {0, 0, 1, 1},
          Color::White());
}

void SceneRenderer::Impl::DrawRawImage(const RawImage& raw, const Rect& rect) {
  GLuint texture = ui.white();
  if (raw.texture && raw.texture->width() > 0 && raw.texture->height() > 0) texture = textures.Prepare(raw.texture, frame);
  ui.Draw(texture, rect, {0, 0, 1, 1}, raw.color);
}

void SceneRenderer::Impl::DrawText(const Text& text, const Rect& rect) {
  if (text.text().empty() || view.scale <= 0) return;
  int pixelSize = static_cast<int>(std::lround(static_cast<float>(text.fontSize) * view.scale));
  int wrapWidth = static_cast<int>(std::floor(rect.width * view.scale));
  const TextImage* image = texts.Get(text.text(), pixelSize, text.bold, wrapWidth, text.alignment, frame);
  if (!image) return;
  float w = static_cast<float>(image->width) / view.scale;
  float h = static_cast<float>(image->height) / view.scale;
  float x = rect.x + (rect.width - w) * 0.5f;
  float y = rect.y + (rect.height - h) * 0.5f;
  switch (text.alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Left:
    case TextAlignment::BottomLeft: x = rect.x; break;
    case TextAlignment::TopRight:
    case TextAlignment::Right:
    case TextAlignment::BottomRight: x = rect.x + rect.width - w; break;
    default: break;
  }
  switch (text.alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Top:
    case TextAlignment::TopRight: y = rect.y + rect.height - h; break;
    case TextAlignment::BottomLeft:
    case TextAlignment::Bottom:
    case TextAlignment::BottomRight: y = rect.y; break;
    default: break;
  }
  // Whole pixels keep the glyphs as sharp as they were rasterised.
  ui.Draw(image->texture, {SnapX(x), SnapY(y), w, h}, {0, 0, 1, 1}, text.color);
}

void SceneRenderer::Impl::CollectParts(SceneObject& object, glm::vec3 pivot, float& yMin, float& yMax,
                                       float& radius) {
  if (object.isDestroyed()) return;
  for (const auto& c : object.components()) {
    auto* mesh = dynamic_cast<const MeshRenderer*>(c.get());
    if (!mesh || mesh->isDestroyed()) continue;
    glm::mat4 world = object.worldMatrix();
    // The frame covers every model, shown or not, so switching models does not move the camera.
    for (int corner = 0; corner < 8; ++corner) {
      glm::vec3 unit{(corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f};
      glm::vec3 p = glm::vec3(world * glm::vec4(unit * mesh->boxSize, 1.0f));
      yMin = std::min(yMin, p.y);
      yMax = std::max(yMax, p.y);
      radius = std::max(radius, glm::length(glm::vec2(p.x - pivot.x, p.z - pivot.z)));
    }
    if (object.activeInHierarchy() && mesh->material && mesh->material->mainTexture) parts.push_back({mesh, world});
  }
  for (const auto& child : object.children()) CollectParts(*child, pivot, yMin, yMax, radius);
}

void SceneRenderer::Impl::DrawViewer(SceneObject& viewerObject) {
  drawnArea = area ? CanvasRect(*area) : CanvasRect(viewerObject);
  drawnViewer = viewerObject;
  drawnSlot = area ? area.get() : &viewerObject;
  PixelRect px = view.ToPixels(drawnArea);
  if (px.width <= 0 || px.height <= 0) return;
  parts.clear();
  glm::vec3 pivot = viewerObject.worldPosition();
  float yMin = INFINITY, yMax = -INFINITY, radius = 0;
  CollectParts(viewerObject, pivot, yMin, yMax, radius);
  if (parts.empty() || !(yMax > yMin)) return;

  // A camera on the +z side looking at the model's middle, far enough that all of it fits as it turns.
  float aspect = static_cast<float>(px.width) / static_cast<float>(px.height);
  float t = std::tan(kFieldOfView * 0.5f);
  // Seen from above, the box's top and depth add to its height on screen.
  float tiltRadians = glm::radians(std::abs(options.viewerTiltDegrees));
  float height = (yMax - yMin) * std::cos(tiltRadians) + 2 * radius * std::sin(tiltRadians);
  float distance = std::max((height * 0.5f * kViewerMargin) / t + radius, (radius * kViewerMargin) / (t * aspect) + radius);
  glm::vec3 target{pivot.x, (yMin + yMax) * 0.5f, pivot.z};
  // From above by the tilt, on the +z side: the tilt belongs to the camera, which does not turn.
  float tilt = glm::radians(options.viewerTiltDegrees);
  glm::vec3 eye = target + distance * glm::vec3(0, std::sin(tilt), std::cos(tilt));
  glm::mat4 viewMatrix = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
  glm::mat4 projection = glm::perspective(kFieldOfView, aspect, distance * 0.05f, distance * 4.0f);

  // The scissor still clips to the canvas; the viewport narrows drawing to the viewer's area.
  PixelRect canvas = view.canvasPixels();
  int x0 = std::max(px.x, canvas.x), y0 = std::max(px.y, canvas.y);
  int x1 = std::min(px.x + px.width, canvas.x + canvas.width), y1 = std::min(px.y + px.height, canvas.y + canvas.height);
  if (x1 <= x0 || y1 <= y0) return;
  glScissor(x0, y0, x1 - x0, y1 - y0);
  model.Begin(px.x, px.y, px.width, px.height, projection * viewMatrix);
  for (SkinLayer layer : {SkinLayer::Inner, SkinLayer::Outer}) {
    for (const ModelPart& part : parts) {
      const auto& texture = part.renderer->material->mainTexture;
      if (texture->width() <= 0 || texture->height() <= 0) continue;
      bool legacy = SkinFormatOf(texture->width(), texture->height()) == SkinFormat::Legacy64x32;
      // The old layout's only outer part is the hat.
      if (layer == SkinLayer::Outer && legacy && (part.renderer->part != SkinPart::Head || !HasLegacyHat(*texture))) {
        continue;
      }
      glm::vec3 pixels = glm::vec3(SkinPartSize(part.renderer->part, part.renderer->slimArms));
      float inflate = layer == SkinLayer::Outer ? SkinOuterInflate(part.renderer->part) : 0.0f;
      glm::vec3 scale = part.renderer->boxSize * (pixels + 2.0f * inflate) / pixels;
      GLuint id = textures.Prepare(texture, frame);
      model.DrawPart(id, texture->width(), texture->height(), part.renderer->part, part.renderer->slimArms, layer,
                     glm::scale(part.world, scale));
      ++stats.modelParts;
    }
  }
  model.End();
  glScissor(canvas.x, canvas.y, canvas.width, canvas.height);
}

}  // namespace kribble
