#include "engine/window/scene_renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>
#include <span>
#include <vector>


#include "engine/core/engine.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/window/draw_list.hpp"
#include "engine/window/gl_functions.hpp"
#include "engine/window/gpu_textures.hpp"
#include "engine/window/model_painter.hpp"
#include "engine/window/text_cache.hpp"
#include "engine/window/ui_painter.hpp"

namespace kribble {

namespace {
constexpr uint64_t kSweepEvery = 60;
// Hidden texts are made ready a few milliseconds at a time, every few frames.
constexpr uint64_t kPrepareEvery = 6;
constexpr std::chrono::microseconds kPrepareBudget{3000};
constexpr GLenum kFramebufferFlipY = 0x8BBB;  // GL_FRAMEBUFFER_FLIP_Y_MESA

// Binds a texture that holds pixels of a frame, to be drawn back one texel a pixel.
void BindPixelCopy(GLuint texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
// The whole framebuffer in canvas units; the view's scale is above 0.
Rect WindowInCanvas(const CanvasView& view) {
  return {-view.offsetX / view.scale, -view.offsetY / view.scale, view.framebufferWidth / view.scale,
          view.framebufferHeight / view.scale};
}
}  // namespace

struct SceneRenderer::Impl final : DrawBackend {
  explicit Impl(RendererOptions o) : options(std::move(o)), textures(&options.decodeAside), recorder(options, *this) {
    if (auto aside = options.decodeAside) {
      options.decodeAside = [this, aside = std::move(aside)](const std::shared_ptr<Texture>& texture) {
        waiting.push_back(texture);
        aside(texture);
      };
    }
  }
  RendererOptions options;
  std::vector<std::weak_ptr<Texture>> waiting;  // pictures of this frame whose pixels are on their way
  UiPainter ui;
  ModelPainter model;
  GpuTextures textures;
  TextCache texts;
  DrawRecorder recorder;
  bool ready = false;
  RenderStats stats;
  uint64_t frame = 0;
  // What the last recording saw. While none of it has moved, the frame shows what that one showed
  // and no list is built.
  struct Seen {
    const Engine* engine = nullptr;
    uint64_t scene = 0;
    uint64_t textures = 0;
    glm::ivec2 size{-1, -1};
  };
  Seen recorded;
  // The recordings of frames drawn for the window, which tell the textures whether they are shown.
  std::shared_ptr<uint64_t> recordingCount = std::make_shared<uint64_t>(0);
  std::shared_ptr<const uint64_t> recordings = recordingCount;
  void MarkShown();
  bool Unchanged(const Engine& engine, glm::ivec2 framebufferSize) const;
  // The scene's revision when every hidden text was last found ready; none yet.
  std::optional<uint64_t> hiddenReadyAt;
  bool sweepTexts = false, sweepTextures = false;  // due at the next recording, the next drawing
  DrawList building;  // this frame's
  DrawList shown;     // the one last presented

  BackendTexture white() const override { return ui.white(); }
  std::optional<LaidOutText> LayOut(TextMeasure& layouter, const TextRequest& request, Color color,
                                    float scale) override {
    const TextImage* image = texts.Get(layouter, request, color, scale, frame);
    if (!image) return std::nullopt;
    return LaidOutText{image->texture, image->width, image->height, image->serial, image->inkLeft, image->inkRight};
  }

  enum class Mode { Changes, Whole, Direct };
  // A few milliseconds of getting hidden texts ready, every few frames while some may not be.
  void PrepareHidden(const Engine& engine);
  bool Render(const Engine& engine, glm::ivec2 framebufferSize, Mode mode);
  // direct: into the window's framebuffer, not the offscreen frame. Returns the pixels drawn, the
  // damage or more.
  PixelRect Execute(PixelRect damage, bool direct);
  // Whether an opaque rectangle over the whole canvas, drawn first of what shows, puts every pixel of
  // the damage: nothing needs clearing under it.
  bool FilledByCover(const PixelRect& damage) const;
  // True when the target was made or resized: what it held is gone.
  bool EnsureTarget(int width, int height);
  // The scissor of an item: the canvas, narrowed to the item's clip and to what changed.
  void Clip(const PixelRect& damage, const Rect& clip);
  // The frame is drawn here and copied to the window, so that what did not change can stay.
  GLuint target = 0, targetColor = 0, targetDepth = 0;  // framebuffer, its texture, its depth
  int targetWidth = 0, targetHeight = 0;
  bool targetCurrent = false;  // holds the frame on screen
  // Mesa keeps a window's pixels top row first and rasterises it so; the kept frame is kept so too
  // where the driver can, or a pixel whose centre lies on a model's edge may go to another face there.
  bool targetTopDown = false;
  bool backBufferKept = false;
  bool lastChangeLarge = false;  // the last frame drawn for a change changed most of the screen
  std::vector<PixelRect> damageRects;  // this frame's, reused
  std::vector<PixelRect> presented;    // what the last drawn frame changed, as drawn
  int drawCalls = 0;  // of the last drawn frame, the copy to the window not counted
  PixelRect scissor;  // the one set last
  std::optional<Color> clearedTo;  // the colour of the whole frame, cleared with nothing drawn on it yet
  // The pixels under the model pass as last kept, and what they were drawn of; the backdrop of this
  // frame's pass and of the last drawn frame's.
  Backdrop backdrop, under, seen;
  GLuint backdropTexture = 0;
  // Copies what the framebuffer holds under this frame's pass, drawn up to it, as the backdrop.
  void KeepBackdrop();
  const CanvasView& view() const { return recorder.view(); }
};

SceneRenderer::SceneRenderer(RendererOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
SceneRenderer::~SceneRenderer() {
  if (impl_->backdropTexture) glDeleteTextures(1, &impl_->backdropTexture);
  if (impl_->target) {
    glDeleteFramebuffers(1, &impl_->target);
    glDeleteTextures(1, &impl_->targetColor);
    glDeleteRenderbuffers(1, &impl_->targetDepth);
  }
}

Status SceneRenderer::Init() {
  if (auto s = impl_->ui.Init(); !s) return s;
  if (auto s = impl_->model.Init(); !s) return s;
  impl_->targetTopDown = glFramebufferParameteri && HasGlExtension("GL_MESA_framebuffer_flip_y");
  impl_->ready = true;
  return Status::Ok();
}

const CanvasView& SceneRenderer::view() const { return impl_->view(); }
SceneObject* SceneRenderer::drawnViewer() const { return impl_->recorder.drawnViewer(); }
SceneObject* SceneRenderer::viewerSlot() const { return impl_->recorder.viewerSlot(); }
Rect SceneRenderer::viewerArea() const { return impl_->recorder.viewerArea(); }
const RenderStats& SceneRenderer::stats() const { return impl_->stats; }

void SceneRenderer::SetPointerState(SceneObject* hovered, SceneObject* pressed) {
  impl_->recorder.SetPointerState(hovered, pressed);
}

void SceneRenderer::SetNotice(const std::string& text) { impl_->recorder.SetNotice(text); }
void SceneRenderer::SetFocusRing(SceneObject* focused) { impl_->recorder.SetFocusRing(focused); }

void SceneRenderer::Draw(const Engine& engine, glm::ivec2 framebufferSize) {
  impl_->Render(engine, framebufferSize, Impl::Mode::Whole);
  // A frame drawn to be read back shows every picture it holds: it waits for those on their way.
  if (!impl_->waiting.empty()) {
    for (const auto& waited : std::exchange(impl_->waiting, {})) {
      if (auto texture = waited.lock()) texture->WaitForDecoded();
    }
    impl_->Render(engine, framebufferSize, Impl::Mode::Whole);
  }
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
void SceneRenderer::ShowNothing() { ++*impl_->recordingCount; }

void SceneRenderer::SetBackBufferKept(bool kept) {
  if (kept != impl_->backBufferKept) impl_->shown.valid = false;
  impl_->backBufferKept = kept;
}

PixelRect SceneRenderer::damage() const {
  PixelRect all;
  for (const PixelRect& r : impl_->presented) all = Union(all, r);
  return all;
}

std::span<const PixelRect> SceneRenderer::drawnRects() const { return impl_->presented; }

bool SceneRenderer::Impl::Unchanged(const Engine& engine, glm::ivec2 framebufferSize) const {
  // The viewer's meshes mark no change of their own: a frame that draws the model is recorded.
  return shown.valid && recorded.engine == &engine && recorded.scene == engine.pictureRevision() &&
         recorded.textures == Texture::changeCount() && recorded.size == framebufferSize &&
         !recorder.stateChanged() && !recorder.drawnViewer();
}

bool SceneRenderer::Impl::Render(const Engine& engine, glm::ivec2 framebufferSize, Mode mode) {
  if (!ready) return false;
  waiting.clear();
  ++frame;
  ++stats.frames;
  if (frame % kSweepEvery == 0) {
    sweepTexts = sweepTextures = true;
    recorder.Sweep();
  }
  if (mode == Mode::Changes && Unchanged(engine, framebufferSize)) {
    ++stats.skippedFrames;
    PrepareHidden(engine);
    return false;
  }
  // Read before recording, so that a change made meanwhile is seen by the next frame.
  recorded = {&engine, engine.pictureRevision(), Texture::changeCount(), framebufferSize};
  ++stats.recordedFrames;
  recorder.Record(engine, framebufferSize, building);
  if (mode == Mode::Direct) {
    recorder.PlaceAll(building);
  } else {
    recorder.Cull(building);
  }
  // A capture's frame may show what the window does not.
  if (mode == Mode::Changes) MarkShown();
  const CanvasView& view = recorder.view();
  const PixelRect whole{0, 0, view.framebufferWidth, view.framebufferHeight};
  if (mode == Mode::Changes) {
    DamageRects(building, shown, damageRects);
  } else {
    damageRects.assign(1, whole);
  }
  PixelRect damage;
  for (const PixelRect& r : damageRects) damage = Union(damage, r);
  bool draw = !Empty(damage);
  if (draw) {
    // Where the window keeps its back buffer, what changed is drawn straight into it. Elsewhere,
    // while frames change most of the screen one after the other, they are drawn whole straight to
    // the window, as copying the kept frame would cost as much again; small changes, and the first
    // large one after them, go through the kept frame.
    const bool large = mode == Mode::Changes && 2 * static_cast<int64_t>(damage.width) * damage.height >=
                                                    static_cast<int64_t>(whole.width) * whole.height;
    const bool direct = backBufferKept || mode == Mode::Direct || (large && lastChangeLarge);
    if (mode == Mode::Changes) lastChangeLarge = large;
    if (direct && !backBufferKept) damage = whole;
    // Changes far apart are drawn and shown each on its own where the back buffer is kept; a model
    // pass, whose backdrop is kept and put back whole, takes them together.
    const bool apart = direct && backBufferKept && damageRects.size() > 1 &&
                       std::none_of(building.items.begin(), building.items.end(), [](const DrawItem& item) {
                         return item.kind == DrawItem::Kind::Model && !item.culled;
                       });
    int calls = 0;
    if (apart) {
      presented.clear();
      for (const PixelRect& r : damageRects) {
        presented.push_back(Execute(r, direct));
        calls += drawCalls;
      }
    } else {
      presented.assign(1, Execute(damage, direct));
      calls = drawCalls;
    }
    std::swap(building, shown);
    ++stats.drawnFrames;
    stats.drawCalls = calls;
  } else {
    ++stats.skippedFrames;
  }
  PrepareHidden(engine);
  // Texts are used, and so only dropped, when a list is recorded, GL copies of textures when a frame
  // is drawn: what a still frame shows is kept.
  if (sweepTexts) texts.Sweep(frame);
  if (draw && sweepTextures) textures.Sweep(frame);
  sweepTexts = false;
  sweepTextures = sweepTextures && !draw;
  stats.textureUploads = textures.uploads();
  stats.renderTextureUploads = textures.renderTextureUploads();
  stats.textRasterisations = texts.rasterisations();
  return draw;
}

void SceneRenderer::Impl::MarkShown() {
  ++*recordingCount;
  for (const DrawItem& item : building.items) {
    if (item.texture) item.texture->MarkRecorded(recordings, !item.culled);
    for (size_t i = item.firstPart; i < item.firstPart + item.partCount; ++i) {
      if (const auto& skin = building.parts[i].texture) skin->MarkRecorded(recordings, !item.culled);
    }
  }
}

void SceneRenderer::Impl::PrepareHidden(const Engine& engine) {
  if (frame % kPrepareEvery != 0 || hiddenReadyAt == engine.pictureRevision()) return;
  const uint64_t revision = engine.pictureRevision();
  if (recorder.PrepareHidden(engine, kPrepareBudget)) hiddenReadyAt = revision;
}

bool SceneRenderer::Impl::EnsureTarget(int width, int height) {
  if (target && width == targetWidth && height == targetHeight) return false;
  if (!target) {
    glGenFramebuffers(1, &target);
    glGenTextures(1, &targetColor);
    glGenRenderbuffers(1, &targetDepth);
  }
  BindPixelCopy(targetColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindRenderbuffer(GL_RENDERBUFFER, targetDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth);
  if (targetTopDown) glFramebufferParameteri(GL_FRAMEBUFFER, kFramebufferFlipY, GL_TRUE);
  targetWidth = width;
  targetHeight = height;
  return true;
}

void SceneRenderer::Impl::KeepBackdrop() {
  if (!backdropTexture) glGenTextures(1, &backdropTexture);
  BindPixelCopy(backdropTexture);
  const PixelRect& r = under.rect;
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, r.x, r.y, r.width, r.height, 0);
  backdrop = under;
}

void SceneRenderer::Impl::Clip(const PixelRect& damage, const Rect& clip) {
  PixelRect r = Intersection(Intersection(view().canvasPixels(), view().ToPixels(clip)), damage);
  if (Same(r, scissor)) return;
  scissor = r;
  glScissor(r.x, r.y, r.width, r.height);
}

bool SceneRenderer::Impl::FilledByCover(const PixelRect& damage) const {
  // A pixel in from the canvas's edges, whose rounding the cover's own edges may not reach.
  const PixelRect canvas = view().canvasPixels();
  const PixelRect inner{canvas.x + 1, canvas.y + 1, canvas.width - 2, canvas.height - 2};
  return Inside(damage, inner) && std::any_of(building.items.begin(), building.items.end(), [](const DrawItem& item) {
           return item.fillsCanvas && !item.culled;
         });
}

PixelRect SceneRenderer::Impl::Execute(PixelRect damage, bool direct) {
  const CanvasView& view = this->view();
  ui.ResetCount();
  model.ResetCount();
  clearedTo.reset();
  stats.modelParts = 0;
  // The frame goes to whatever framebuffer the caller has bound: the window's, or one of its own.
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  const GLuint destination = static_cast<GLuint>(bound);
  // A new kept frame holds nothing yet, and one passed over by frames drawn straight to the window
  // holds an older frame: all of it is drawn.
  if (direct) {
    targetCurrent = false;
  } else if (EnsureTarget(view.framebufferWidth, view.framebufferHeight) || !targetCurrent) {
    damage = {0, 0, view.framebufferWidth, view.framebufferHeight};
    targetCurrent = true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? destination : target);
  // While only the turning model changes, the pixels under it are put back from the last time they
  // were drawn instead of drawing again everything under it.
  size_t pass = building.items.size();
  for (size_t i = 0; i < building.items.size(); ++i) {
    const DrawItem& item = building.items[i];
    if (item.kind == DrawItem::Kind::Model && !item.culled && !Empty(Intersection(item.scissor, damage))) {
      pass = i;
      break;
    }
  }
  FindBackdrop(building, pass, under);
  const bool restore = under.valid && Inside(damage, under.rect) && Same(under, backdrop);
  // A backdrop not kept yet is drawn whole once, to be kept, when it stood still since the last frame
  // drawn: one that changes all the time is not copied every frame.
  const bool keep = !restore && under.valid && !Same(under, backdrop) && Same(under, seen);
  if (keep) damage = Union(damage, under.rect);
  ui.Begin(view);
  glScissor(damage.x, damage.y, damage.width, damage.height);
  if (restore) {
    // The pixels as they were, alpha too, and in the same pass the far depth the model starts from:
    // a scissored clear would cost the software renderer a pass of its own.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glDepthRange(1, 1);
    ui.Draw(backdropTexture, view.ToCanvas(under.rect), {0, 1, 1, 0}, Color::White());  // rows from the bottom
    glDepthRange(0, 1);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
  } else if (Inside(PixelRect{0, 0, view.framebufferWidth, view.framebufferHeight}, damage) || view.scale <= 0) {
    glClearColor(building.bars.r, building.bars.g, building.bars.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);  // the model pass clears the depth it uses
    clearedTo = building.bars;
  } else if (!FilledByCover(damage)) {
    // Mesa clears a part of the framebuffer by drawing with programs of its own, which the software
    // renderer compiles and keeps: the opaque quad of the program that draws the rest puts the same
    // pixels there.
    ui.Draw(ui.white(), WindowInCanvas(view), {0, 0, 1, 1}, {building.bars.r, building.bars.g, building.bars.b, 1});
  }
  scissor = damage;
  for (size_t i = restore ? pass : 0; i < building.items.size(); ++i) {
    const DrawItem& item = building.items[i];
    if (item.culled || Empty(Intersection(Bounds(view, item), damage))) continue;
    if (item.kind == DrawItem::Kind::Quad) {
      // The screen's colour over a clear to that colour puts no other pixel anywhere: the clear has
      // drawn it, and the software renderer need not build the program for its first frame.
      const bool drawnByTheClear = clearedTo && !item.texture && item.backendTexture == ui.white() &&
                                   item.color == Color{clearedTo->r, clearedTo->g, clearedTo->b, 1};
      clearedTo.reset();
      if (drawnByTheClear) {
        ui.CountDrawn();
        continue;
      }
      Clip(damage, item.clip);
      GLuint id = item.texture ? textures.Prepare(item.texture, frame) : item.backendTexture;
      ui.Draw(id, item.rect, item.uv, item.color);
      continue;
    }
    clearedTo.reset();
    if (i == pass && keep) KeepBackdrop();
    PixelRect clip = Intersection(item.reach, damage);
    glScissor(clip.x, clip.y, clip.width, clip.height);
    model.Begin(item.viewport.x, item.viewport.y, item.viewport.width, item.viewport.height, item.viewProjection,
                restore && i == pass);
    // In runs of one texture and one layer, each drawn at once.
    const size_t end = item.firstPart + item.partCount;
    for (size_t first = item.firstPart, last = first; first < end; first = last) {
      const PartItem& part = building.parts[first];
      while (last < end && building.parts[last].texture == part.texture && building.parts[last].layer == part.layer) {
        ++last;
      }
      model.DrawParts(textures.Prepare(part.texture, frame),
                      std::span<const PartItem>(building.parts).subspan(first, last - first));
      stats.modelParts += static_cast<int>(last - first);
    }
    model.End();
    ui.Begin(view);
    scissor = view.canvasPixels();
  }
  drawCalls = ui.drawCalls() + model.drawCalls();
  std::swap(seen, under);
  if (direct) {
    glDisable(GL_SCISSOR_TEST);
    return damage;
  }
  // Copied to the window as one picture with the program that drew it: a blit would make the
  // software renderer build another program for it, which costs the first frame tens of ms.
  glBindFramebuffer(GL_FRAMEBUFFER, destination);
  ui.Begin(view);
  glDisable(GL_SCISSOR_TEST);
  if (view.scale > 0) {
    glDisable(GL_BLEND);  // a plain copy: nothing under it to blend with
    const glm::vec4 rows = targetTopDown ? glm::vec4{0, 0, 1, 1} : glm::vec4{0, 1, 1, 0};
    ui.Draw(targetColor, WindowInCanvas(view), rows, Color::White());
    glEnable(GL_BLEND);
  }
  return damage;
}

}  // namespace kribble
