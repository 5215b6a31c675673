#include "engine/window/scene_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/zoom.hpp"
#include "engine/window/gl_functions.hpp"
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
// The focus ring: a dark line round the control and a light one round that, each this many device
// pixels wide, so that one of them stands out against whatever lies around.
constexpr float kRingPixels = 3;
constexpr Color kRingInner{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kRingOuter{1.0f, 1.0f, 1.0f, 1.0f};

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

bool Same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
bool Same(const CanvasView& a, const CanvasView& b) {
  return a.framebufferWidth == b.framebufferWidth && a.framebufferHeight == b.framebufferHeight &&
         a.scale == b.scale && a.offsetX == b.offsetX && a.offsetY == b.offsetY;
}
bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// One rectangle or one viewer pass that the frame shows, recorded before anything is drawn: a frame
// whose list equals the one on screen need not be drawn again.
struct DrawItem {
  enum class Kind { Quad, Model };
  Kind kind = Kind::Quad;
  std::shared_ptr<Texture> texture;  // an engine texture; null for texts and plain rectangles
  uint64_t version = 0;
  GLuint glTexture = 0;  // texts and the white texture
  uint64_t textSerial = 0;
  Rect rect;  // on the canvas; for the model, the viewer's area
  glm::vec4 uv{0};
  Color color;
  bool culled = false;  // wholly under an opaque rectangle drawn later
  // A text is laid out only once it is known not to be hidden: until then its rectangle is its
  // layout rectangle.
  const Text* pendingText = nullptr;
  // The model: viewport and scissor in framebuffer pixels, and its parts in the frame's part list.
  PixelRect viewport, scissor;
  glm::mat4 viewProjection{1.0f};
  size_t firstPart = 0, partCount = 0;
};

struct PartItem {
  std::shared_ptr<Texture> texture;
  uint64_t version = 0;
  SkinPart part{};
  bool slimArms = false;
  SkinLayer layer{};
  glm::mat4 model{1.0f};
  bool operator==(const PartItem&) const = default;
};

struct DrawList {
  CanvasView view;
  std::vector<DrawItem> items;
  std::vector<PartItem> parts;
  // The bars beside the canvas: the colour of the screen on show.
  Color bars = Color::Black();
  bool valid = false;  // false: nothing known to be on screen
  void Clear() {
    items.clear();
    parts.clear();
    bars = Color::Black();
    valid = true;
  }
};

bool SameItem(const DrawList& a, const DrawItem& x, const DrawList& b, const DrawItem& y) {
  if (x.kind != y.kind || x.texture != y.texture || x.version != y.version || x.glTexture != y.glTexture ||
      x.textSerial != y.textSerial || !Same(x.rect, y.rect) || x.uv != y.uv || !(x.color == y.color)) {
    return false;
  }
  if (x.kind == DrawItem::Kind::Quad) return true;
  if (!Same(x.viewport, y.viewport) || !Same(x.scissor, y.scissor) || x.viewProjection != y.viewProjection ||
      x.partCount != y.partCount) {
    return false;
  }
  return std::equal(a.parts.begin() + static_cast<std::ptrdiff_t>(x.firstPart),
                    a.parts.begin() + static_cast<std::ptrdiff_t>(x.firstPart + x.partCount),
                    b.parts.begin() + static_cast<std::ptrdiff_t>(y.firstPart));
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

bool Empty(const PixelRect& r) { return r.width <= 0 || r.height <= 0; }

// The pixels an item may touch, with a margin for rounding and filtering at its edges.
PixelRect Bounds(const CanvasView& view, const DrawItem& item) {
  PixelRect r = view.ToPixels(item.rect);
  return {r.x - 2, r.y - 2, r.width + 4, r.height + 4};
}

// Where the two frames differ, in framebuffer pixels: empty when they show the same (covered items
// count for nothing), everything when more than the items' places changed.
PixelRect Damage(const DrawList& now, const DrawList& before) {
  const PixelRect all{0, 0, now.view.framebufferWidth, now.view.framebufferHeight};
  if (!now.valid || !before.valid || !Same(now.view, before.view) || !(now.bars == before.bars)) return all;
  PixelRect damage;
  size_t i = 0, j = 0;
  for (;;) {
    while (i < now.items.size() && now.items[i].culled) ++i;
    while (j < before.items.size() && before.items[j].culled) ++j;
    bool nowDone = i == now.items.size(), beforeDone = j == before.items.size();
    if (nowDone || beforeDone) return nowDone && beforeDone ? Intersection(damage, all) : all;
    const DrawItem& x = now.items[i];
    const DrawItem& y = before.items[j];
    if (x.kind != y.kind) return all;
    if (!SameItem(now, x, before, y)) damage = Union(Union(damage, Bounds(now.view, x)), Bounds(now.view, y));
    ++i;
    ++j;
  }
}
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
  Ref<SceneObject> focusRing;
  std::string notice;
  DrawList building;  // this frame's
  DrawList shown;     // the one last presented
  struct Opacity {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    bool opaque = false;
  };
  std::unordered_map<const Texture*, Opacity> opacity;
  struct Cover {
    const DrawItem* item;
    int opaque;  // -1 until needed
  };
  std::vector<Cover> covers;

  enum class Mode { Changes, Whole, Direct };
  bool Render(const Engine& engine, glm::ivec2 framebufferSize, Mode mode);
  void Record(const Engine& engine, glm::ivec2 framebufferSize);
  void Cull();
  bool Opaque(const DrawItem& item);
  // direct: into the window's framebuffer, not the offscreen frame.
  void Execute(PixelRect damage, bool direct);
  // True when the target was made or resized: what it held is gone.
  bool EnsureTarget(int width, int height);
  void Clip(const PixelRect& damage) const;
  // The frame is drawn here and copied to the window, so that what did not change can stay.
  GLuint target = 0, targetColor = 0, targetDepth = 0;  // framebuffer, its texture, its depth
  int targetWidth = 0, targetHeight = 0;
  int drawCalls = 0;  // of the last drawn frame, the copy to the window not counted
  void AddQuad(std::shared_ptr<Texture> texture, GLuint glTexture, uint64_t textSerial, const Rect& rect,
               glm::vec4 uv, Color color);
  void Visit(SceneObject& object, const Rect& parentRect);
  void DrawImage(const Image& image, const Rect& rect, const SceneObject& object);
  void DrawNotice();
  void DrawFocusRing(const SceneObject& object);
  void DrawRawImage(const RawImage& raw, const Rect& rect);
  void DrawText(const Text& text, const Rect& rect);
  void PlaceText(DrawItem& item);
  void DrawViewer(SceneObject& viewerObject);
  void CollectParts(SceneObject& object, glm::vec3 pivot, float& yMin, float& yMax, float& radius);
  float SnapX(float canvasX) const { return (std::round(view.offsetX + canvasX * view.scale) - view.offsetX) / view.scale; }
  float SnapY(float canvasY) const { return (std::round(view.offsetY + canvasY * view.scale) - view.offsetY) / view.scale; }
};

SceneRenderer::SceneRenderer(RendererOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

SceneRenderer::~SceneRenderer() {
  if (impl_->target) {
    glDeleteFramebuffers(1, &impl_->target);
    glDeleteTextures(1, &impl_->targetColor);
    glDeleteRenderbuffers(1, &impl_->targetDepth);
  }
}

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

void SceneRenderer::SetFocusRing(SceneObject* focused) { impl_->focusRing = focused; }

void SceneRenderer::SetNotice(std::string text) { impl_->notice = std::move(text); }

void SceneRenderer::Draw(const Engine& engine, glm::ivec2 framebufferSize) {
  impl_->Render(engine, framebufferSize, Impl::Mode::Whole);
  // Drawn but not necessarily shown (a capture reads it back): the next frame is drawn in any case.
  impl_->shown.valid = false;
}

bool SceneRenderer::DrawIfChanged(const Engine& engine, glm::ivec2 framebufferSize) {
  return impl_->Render(engine, framebufferSize, Impl::Mode::Changes);
}

void SceneRenderer::DrawDirect(const Engine& engine, glm::ivec2 framebufferSize) {
  impl_->Render(engine, framebufferSize, Impl::Mode::Direct);
  impl_->shown.valid = false;
}

void SceneRenderer::Invalidate() { impl_->shown.valid = false; }

bool SceneRenderer::Impl::Render(const Engine& engine, glm::ivec2 framebufferSize, Mode mode) {
  if (!ready) return false;
  ++frame;
  ++stats.frames;
  Record(engine, framebufferSize);
  if (mode == Mode::Direct) {
    for (DrawItem& item : building.items) {
      if (item.pendingText) PlaceText(item);
    }
  } else {
    Cull();
  }
  const PixelRect damage = mode == Mode::Changes ? Damage(building, shown)
                                                 : PixelRect{0, 0, view.framebufferWidth, view.framebufferHeight};
  bool draw = !Empty(damage);
  if (draw) {
    // A whole frame before any kept frame exists (the first one) goes straight to the window: the kept
    // frame is made, and drawn whole, by the first change after it, which the first frame on screen
    // need not wait for.
    const PixelRect whole{0, 0, view.framebufferWidth, view.framebufferHeight};
    Execute(damage, mode == Mode::Direct || (mode == Mode::Changes && !target && Same(damage, whole)));
    std::swap(building, shown);
    ++stats.drawnFrames;
    stats.drawCalls = drawCalls;
  } else {
    ++stats.skippedFrames;
  }
  if (frame % kSweepEvery == 0) {
    // GL copies are only used, and so only dropped, when a frame is drawn.
    if (draw) textures.Sweep(frame);
    texts.Sweep(frame);
    std::erase_if(opacity, [](const auto& entry) { return entry.second.owner.expired(); });
  }
  stats.textureUploads = textures.uploads();
  stats.renderTextureUploads = textures.renderTextureUploads();
  stats.textRasterisations = texts.rasterisations();
  return draw;
}

void SceneRenderer::Impl::Record(const Engine& engine, glm::ivec2 framebufferSize) {
  view = CanvasView::Fit(framebufferSize.x, framebufferSize.y);
  building.Clear();
  building.view = view;
  drawnViewer = nullptr;
  drawnSlot = nullptr;
  // Found again after a scene load replaced the objects.
  if (!viewer) viewer = FindByName(engine, options.viewerObject);
  if (!area && !options.viewerArea.empty()) area = FindByName(engine, options.viewerArea);
  const Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
  for (const auto& root : engine.roots()) Visit(*root, canvas);
  if (SceneObject* focused = focusRing.get(); focused && focused->activeInHierarchy()) DrawFocusRing(*focused);
  if (!notice.empty()) DrawNotice();
}

// From the top down: whatever lies wholly under an opaque rectangle drawn after it is left out.
void SceneRenderer::Impl::Cull() {
  covers.clear();
  const Rect canvas{0, 0, kCanvasWidth, kCanvasHeight};
  // Once an opaque rectangle fills the canvas, nothing under it shows: everything is clipped to it.
  bool canvasCovered = false;
  for (auto it = building.items.rbegin(); it != building.items.rend(); ++it) {
    DrawItem& item = *it;
    if (canvasCovered) {
      item.culled = true;
      continue;
    }
    if (item.pendingText) PlaceText(item);
    for (Cover& cover : covers) {
      if (item.culled) break;
      if (!Inside(item.rect, cover.item->rect)) continue;
      if (cover.opaque < 0) cover.opaque = Opaque(*cover.item) ? 1 : 0;
      if (cover.opaque) item.culled = true;
    }
    if (!item.culled && item.kind == DrawItem::Kind::Quad && item.color.a >= 1 && !item.textSerial) {
      covers.push_back({&item, -1});
      if (Inside(canvas, item.rect)) {
        covers.back().opaque = Opaque(item) ? 1 : 0;
        canvasCovered = covers.back().opaque == 1;
      }
    }
  }
}

bool SceneRenderer::Impl::Opaque(const DrawItem& item) {
  if (!item.texture) return item.glTexture == ui.white();
  const Texture& texture = *item.texture;
  auto [it, added] = opacity.try_emplace(&texture);
  Opacity& known = it->second;
  if (!added && known.owner.lock() == item.texture && known.version == texture.version()) return known.opaque;
  const auto& pixels = texture.pixels();
  bool opaque = !pixels.empty() && pixels.size() == static_cast<size_t>(texture.width()) * texture.height() * 4;
  for (size_t i = 3; opaque && i < pixels.size(); i += 4) opaque = pixels[i] == 255;
  known = {item.texture, texture.version(), opaque};
  return opaque;
}

bool SceneRenderer::Impl::EnsureTarget(int width, int height) {
  if (target && width == targetWidth && height == targetHeight) return false;
  if (!target) {
    glGenFramebuffers(1, &target);
    glGenTextures(1, &targetColor);
    glGenRenderbuffers(1, &targetDepth);
  }
  glBindTexture(GL_TEXTURE_2D, targetColor);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindRenderbuffer(GL_RENDERBUFFER, targetDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth);
  targetWidth = width;
  targetHeight = height;
  return true;
}

// The canvas painter clips to the canvas; this narrows that to what changed.
void SceneRenderer::Impl::Clip(const PixelRect& damage) const {
  PixelRect clip = Intersection(view.canvasPixels(), damage);
  glScissor(clip.x, clip.y, clip.width, clip.height);
}

void SceneRenderer::Impl::Execute(PixelRect damage, bool direct) {
  ui.ResetCount();
  model.ResetCount();
  stats.modelParts = 0;
  // The frame goes to whatever framebuffer the caller has bound: the window's, or one of its own.
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  const GLuint destination = static_cast<GLuint>(bound);
  // A new kept frame holds nothing yet: all of it is drawn.
  if (!direct && EnsureTarget(view.framebufferWidth, view.framebufferHeight)) {
    damage = {0, 0, view.framebufferWidth, view.framebufferHeight};
  }
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? destination : target);
  glEnable(GL_SCISSOR_TEST);
  glScissor(damage.x, damage.y, damage.width, damage.height);
  glViewport(0, 0, view.framebufferWidth, view.framebufferHeight);
  glClearColor(building.bars.r, building.bars.g, building.bars.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ui.Begin(view);
  Clip(damage);
  for (const DrawItem& item : building.items) {
    if (item.culled || Empty(Intersection(Bounds(view, item), damage))) continue;
    if (item.kind == DrawItem::Kind::Quad) {
      GLuint id = item.texture ? textures.Prepare(item.texture, frame) : item.glTexture;
      ui.Draw(id, item.rect, item.uv, item.color);
      continue;
    }
    PixelRect clip = Intersection(item.scissor, damage);
    glScissor(clip.x, clip.y, clip.width, clip.height);
    model.Begin(item.viewport.x, item.viewport.y, item.viewport.width, item.viewport.height, item.viewProjection);
    for (size_t i = item.firstPart; i < item.firstPart + item.partCount; ++i) {
      const PartItem& part = building.parts[i];
      GLuint id = textures.Prepare(part.texture, frame);
      model.DrawPart(id, part.texture->width(), part.texture->height(), part.part, part.slimArms, part.layer,
                     part.model);
      ++stats.modelParts;
    }
    model.End();
    ui.Begin(view);
    Clip(damage);
  }
  drawCalls = ui.drawCalls() + model.drawCalls();
  if (direct) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  // Copied to the window as one picture with the program that drew it: a blit would make the
  // software renderer build another program for it, which costs the first frame tens of ms.
  glBindFramebuffer(GL_FRAMEBUFFER, destination);
  ui.Begin(view);
  glDisable(GL_SCISSOR_TEST);
  if (view.scale > 0) {
    const Rect window{-view.offsetX / view.scale, -view.offsetY / view.scale, view.framebufferWidth / view.scale,
                      view.framebufferHeight / view.scale};
    glDisable(GL_BLEND);  // a plain copy: nothing under it to blend with
    ui.Draw(targetColor, window, {0, 1, 1, 0}, Color::White());  // rows from the bottom
    glEnable(GL_BLEND);
  }
}

void SceneRenderer::Impl::AddQuad(std::shared_ptr<Texture> texture, GLuint glTexture, uint64_t textSerial,
                                  const Rect& rect, glm::vec4 uv, Color color) {
  // What the painter would not draw is no part of the frame.
  if (rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
  DrawItem& item = building.items.emplace_back();
  item.kind = DrawItem::Kind::Quad;
  item.version = texture ? texture->version() : 0;
  item.texture = std::move(texture);
  item.glTexture = glTexture;
  item.textSerial = textSerial;
  item.rect = rect;
  item.uv = uv;
  item.color = color;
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
  if (slot == &object && viewer && viewer->activeInHierarchy()) DrawViewer(*viewer);
  for (const auto& child : object.children()) Visit(*child, rect);
}

void SceneRenderer::Impl::DrawImage(const Image& image, const Rect& rect, const SceneObject& object) {
  Rect r = rect;
  std::shared_ptr<Texture> texture;
  if (image.picture && image.picture->width() > 0 && image.picture->height() > 0) {
    texture = image.picture;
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
  // A screen's own picture over the whole canvas gives the bars beside it their colour.
  if (!texture && color.a >= 1 && Inside(Rect{0, 0, kCanvasWidth, kCanvasHeight}, r)) building.bars = color;
  AddQuad(std::move(texture), ui.white(), 0, r, {0, 0, fill, 1}, color);
}

void SceneRenderer::Impl::DrawFocusRing(const SceneObject& object) {
  if (view.scale <= 0) return;
  const Rect r = CanvasRect(object);
  const float w = kRingPixels / view.scale;
  // Four strips of each line, the dark one just outside the control, the light one outside that.
  const auto frame = [&](float inset, Color color) {
    const float x0 = r.x - inset - w, y0 = r.y - inset - w, x1 = r.x + r.width + inset, y1 = r.y + r.height + inset;
    AddQuad(nullptr, ui.white(), 0, {x0, y0, x1 + w - x0, w}, {0, 0, 1, 1}, color);
    AddQuad(nullptr, ui.white(), 0, {x0, y1, x1 + w - x0, w}, {0, 0, 1, 1}, color);
    AddQuad(nullptr, ui.white(), 0, {x0, y0 + w, w, y1 - y0 - w}, {0, 0, 1, 1}, color);
    AddQuad(nullptr, ui.white(), 0, {x1, y0 + w, w, y1 - y0 - w}, {0, 0, 1, 1}, color);
  };
  frame(0, kRingInner);
  frame(w, kRingOuter);
}

// The platform's notice: a strip with its text, over everything else.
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
  AddQuad(nullptr, ui.white(), 0, strip, {0, 0, 1, 1}, kNoticeBack);
  AddQuad(nullptr, image->texture, image->serial,
          {SnapX(strip.x + kNoticePadding), SnapY(strip.y + kNoticePadding), w, h}, {0, 0, 1, 1}, Color::White());
}

void SceneRenderer::Impl::DrawRawImage(const RawImage& raw, const Rect& rect) {
  std::shared_ptr<Texture> texture;
  if (raw.texture && raw.texture->width() > 0 && raw.texture->height() > 0) texture = raw.texture;
  AddQuad(std::move(texture), ui.white(), 0, rect, {0, 0, 1, 1}, raw.color);
}

void SceneRenderer::Impl::DrawText(const Text& text, const Rect& rect) {
  if (text.text().empty() || view.scale <= 0 || text.color.a <= 0) return;
  DrawItem& item = building.items.emplace_back();
  item.pendingText = &text;
  item.rect = rect;
  item.uv = {0, 0, 1, 1};
  item.color = text.color;
}

void SceneRenderer::Impl::PlaceText(DrawItem& item) {
  const Text& text = *item.pendingText;
  const Rect rect = item.rect;
  item.pendingText = nullptr;
  int pixelSize = static_cast<int>(std::lround(static_cast<float>(text.fontSize) * view.scale));
  int wrapWidth = static_cast<int>(std::floor(rect.width * view.scale));
  const TextImage* image = texts.Get(text.text(), pixelSize, text.bold, wrapWidth, text.alignment, frame);
  if (!image) {
    item.culled = true;  // nothing to draw
    return;
  }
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
  item.glTexture = image->texture;
  item.textSerial = image->serial;
  item.rect = {SnapX(x), SnapY(y), w, h};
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
  // Zoomed in, the camera comes closer; it stays outside the model's turning circle.
  if (const Zoom* zoom = area ? area->GetComponent<Zoom>() : nullptr) {
    distance = std::max(distance / zoom->value(), radius * 1.05f);
  }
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
  DrawItem pass;
  pass.kind = DrawItem::Kind::Model;
  pass.rect = drawnArea;
  pass.scissor = {x0, y0, x1 - x0, y1 - y0};
  pass.viewport = px;
  pass.viewProjection = projection * viewMatrix;
  pass.firstPart = building.parts.size();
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
      building.parts.push_back({texture, texture->version(), part.renderer->part, part.renderer->slimArms, layer,
                                glm::scale(part.world, scale)});
    }
  }
  pass.partCount = building.parts.size() - pass.firstPart;
  if (pass.partCount > 0) building.items.push_back(std::move(pass));
}

}  // namespace kribble
