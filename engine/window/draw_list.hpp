// DrawList: one frame of the scene as the rectangles and viewer passes it shows, in hierarchy order,
// recorded before anything is drawn and whatever backend draws it. What lies wholly under an opaque
// rectangle is marked culled, and two lists tell where their frames differ, so that a frame that shows
// the same as the one on screen need not be drawn at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/gfx/player_skin.hpp"
#include "engine/gfx/texture.hpp"
#include "engine/ui/color.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/text_measure.hpp"
#include "engine/ui/text_service.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/canvas_view.hpp"
#include "engine/window/renderer_options.hpp"

namespace kribble {

class Engine;
class Image;
class MeshRenderer;
class RawImage;
class ScrollView;

// A texture of the drawing backend itself (laid-out texts, its white texture); 0: none.
using BackendTexture = uint32_t;

struct DrawItem {
  enum class Kind { Quad, Model };
  Kind kind = Kind::Quad;
  std::shared_ptr<Texture> texture;  // an engine texture; null for texts and plain rectangles
  uint64_t version = 0;
  BackendTexture backendTexture = 0;
  uint64_t textSerial = 0;  // of a laid-out text: backend names are reused once freed, serials are not
  Rect rect;                // on the canvas; for the model, the viewer's area
  glm::vec4 uv{0};
  Color color;
  // Nothing of the item shows outside this canvas rectangle (a scrolled view's window).
  Rect clip{0, 0, kCanvasWidth, kCanvasHeight};
  bool culled = false;  // wholly under an opaque rectangle drawn later, or nothing to draw
  bool fillsCanvas = false;  // an opaque rectangle over the whole canvas, below which all is culled
  // A text is laid out only once it is known not to be hidden: until then its rectangle is its
  // layout rectangle.
  const Text* pendingText = nullptr;
  // The model: viewport and scissor in framebuffer pixels, and its parts in the list's part list.
  PixelRect viewport, scissor;
  PixelRect reach;  // the model: the pixels within the scissor that its parts' boxes can cover
  glm::mat4 viewProjection{1.0f};
  size_t firstPart = 0, partCount = 0;
};

// One layer of one body part of the viewer's model.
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

bool Same(const Rect& a, const Rect& b);
bool Same(const PixelRect& a, const PixelRect& b);
bool Same(const CanvasView& a, const CanvasView& b);
PixelRect Union(const PixelRect& a, const PixelRect& b);
PixelRect Intersection(const PixelRect& a, const PixelRect& b);
bool Empty(const PixelRect& r);
bool Inside(const PixelRect& inner, const PixelRect& outer);

// The pixels an item may touch: a rectangle's with a margin for rounding and filtering at its edges,
// a model's its reach.
PixelRect Bounds(const CanvasView& view, const DrawItem& item);
// Where the two frames differ, in framebuffer pixels: empty when they show the same (culled items
// count for nothing), everything when more than the items' places changed.
PixelRect Damage(const DrawList& now, const DrawList& before);
// The same as rectangles, into `out` (its memory reused): changes far apart stay apart, so that the
// pixels between them are neither drawn nor shown, while near ones are merged, as each rectangle
// costs a pass of its own. Empty when the frames show the same; the whole frame alone when more than
// the items' places changed.
void DamageRects(const DrawList& now, const DrawList& before, std::vector<PixelRect>& out);

// What a model pass is drawn over: the pixels of its scissor as the items before it leave them. Two
// passes with the same backdrop are drawn over the same pixels, so a backend may keep them once and
// put them back instead of drawing those items again while only the model moves.
struct Backdrop {
  PixelRect rect;  // the pass's scissor
  CanvasView view;
  Color bars = Color::Black();
  std::vector<DrawItem> items;  // before the pass, not culled, touching the rectangle
  bool valid = false;  // false: none (no such pass, or one over another model)
};
// The backdrop of the model pass at `index` of the list, into `out` (its memory reused).
void FindBackdrop(const DrawList& list, size_t index, Backdrop& out);
bool Same(const Backdrop& a, const Backdrop& b);

// What recording needs of the backend that will draw the list.
class DrawBackend {
 public:
  struct LaidOutText {
    BackendTexture texture = 0;
    int width = 0;  // pixels
    int height = 0;
    uint64_t serial = 0;
    // The columns [inkLeft, inkRight) hold every pixel that shows; none: both 0.
    int inkLeft = 0, inkRight = 0;
  };
  // The texture a plain rectangle is drawn with (opaque white).
  virtual BackendTexture white() const = 0;
  // A text laid out by the layouter for its rectangle and drawn in the colour at `scale` pixels per
  // canvas unit; none when there is nothing to draw.
  virtual std::optional<LaidOutText> LayOut(TextMeasure& layouter, const TextRequest& request, Color color,
                                            float scale) = 0;

 protected:
  ~DrawBackend() = default;
};

// Walks the scene into a draw list, culls it and lays out the texts that show.
class DrawRecorder {
 public:
  DrawRecorder(const RendererOptions& options, DrawBackend& backend) : options_(options), backend_(backend) {}

  // The scene as a window of that size shows it. Texts are left pending.
  void Record(const Engine& engine, glm::ivec2 framebufferSize, DrawList& list);
  // From the top down: whatever lies wholly under an opaque rectangle drawn after it is culled; the
  // texts that are not are laid out.
  void Cull(DrawList& list);
  // Lays out every text, covered or not.
  void PlaceAll(DrawList& list);
  // Forgets what it knew of textures that are gone.
  void Sweep();
  // Lays out and draws, once, texts of what is hidden (a list built before it is shown), one after
  // another until the time is spent, so that their first showing finds their lines and glyphs ready.
  // True when every hidden text is ready.
  bool PrepareHidden(const Engine& engine, std::chrono::microseconds budget);

  const CanvasView& view() const { return view_; }
  SceneObject* drawnViewer() const { return drawnViewer_.get(); }
  SceneObject* viewerSlot() const { return drawnSlot_.get(); }
  Rect viewerArea() const { return drawnArea_; }

  void SetPointerState(SceneObject* hovered, SceneObject* pressed) {
    if (hovered == hovered_.get() && pressed == pressed_.get()) return;
    hovered_ = hovered;
    pressed_ = pressed;
    stateChanged_ = true;
  }
  void SetNotice(const std::string& text) {
    if (text == notice_) return;
    notice_ = text;
    stateChanged_ = true;
  }
  // The control that has the keyboard's focus, ringed; null: no ring.
  void SetFocusRing(SceneObject* focused) {
    if (focused == focusRing_.get()) return;
    focusRing_ = focused;
    stateChanged_ = true;
  }
  // Whether the pointer state, the focus ring or the notice changed since the last recording.
  bool stateChanged() const { return stateChanged_; }

 private:
  struct ModelPart {
    const MeshRenderer* renderer;
    glm::mat4 world;
  };
  struct Opacity {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    bool opaque = false;
  };
  struct Cover {
    const DrawItem* item;
    Rect shown;  // its rectangle within its clip
    int opaque;  // -1 until needed
  };

  void AddQuad(std::shared_ptr<Texture> texture, BackendTexture backendTexture, uint64_t textSerial,
               const Rect& rect, glm::vec4 uv, Color color);
  // `moving`: the parent's scroll view when it scrolls this object and has moved.
  void Visit(SceneObject& object, const Rect& parentRect, const Rect& clip, const ScrollView* moving);
  void RecordImage(const Image& image, const Rect& rect, const SceneObject& object);
  void RecordNotice();
  void RecordFocusRing(const SceneObject& object);
  void RecordRawImage(const RawImage& raw, const Rect& rect);
  void RecordText(const Text& text, const Rect& rect);
  void RecordScrollIndicator(const ScrollView& scroll, const Rect& rect);
  void PlaceText(DrawItem& item);
  // False once the time is spent.
  bool PrepareHiddenUnder(const SceneObject& object, bool hidden, std::chrono::steady_clock::time_point until);
  void RecordViewer(SceneObject& viewerObject);
  void CollectParts(SceneObject& object, glm::vec3 pivot, float& yMin, float& yMax, float& radius);
  bool Opaque(const DrawItem& item);
  float SnapX(float canvasX) const;
  float SnapY(float canvasY) const;

  const RendererOptions& options_;
  DrawBackend& backend_;
  // The engine's layouter, so that what is drawn is what a headless run measures; one of its own when
  // the engine has none.
  TextService ownLayouter_;
  TextMeasure* layouter_ = &ownLayouter_;
  DrawList* list_ = nullptr;  // the one being recorded
  CanvasView view_;
  Rect clip_{0, 0, kCanvasWidth, kCanvasHeight};  // of the object being visited
  Ref<SceneObject> viewer_;
  Ref<SceneObject> area_;
  Ref<SceneObject> drawnViewer_;
  Ref<SceneObject> drawnSlot_;
  Rect drawnArea_;
  std::vector<ModelPart> parts_;  // reused from frame to frame
  Ref<SceneObject> hovered_;
  Ref<SceneObject> pressed_;
  Ref<SceneObject> focusRing_;
  std::string notice_;
  bool stateChanged_ = true;
  std::unordered_map<const Texture*, Opacity> opacity_;
  std::vector<Cover> covers_;
  std::unordered_map<const Text*, uint64_t> prepared_;  // the version of each text prepared
};

}  // namespace kribble
