#include "engine/window/draw_list.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/text_measure.hpp"
#include "engine/ui/zoom.hpp"

namespace kribble {

namespace {
constexpr float kFieldOfView = glm::radians(30.0f);
constexpr float kViewerMargin = 1.1f;
// The platform's notice: a dark strip near the top of the canvas.
constexpr Color kNoticeBack{0.02f, 0.02f, 0.03f, 1.0f};
constexpr float kNoticeTop = 1780;
constexpr int kNoticeFontSize = 38;
constexpr float kNoticePadding = 28;
// The scroll indicator: a thin light bar inside the view's right edge.
constexpr float kIndicatorWidth = 8;
constexpr float kIndicatorInset = 4;
constexpr float kIndicatorMinLength = 40;
constexpr Color kIndicatorColor{1, 1, 1, 0.45f};
// The focus ring: a dark line round the control and a light one round that, each this many device
// pixels wide, so that one of them stands out against whatever lies around.
constexpr float kRingPixels = 3;
constexpr Color kRingInner{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kRingOuter{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Rect kCanvas{0, 0, kCanvasWidth, kCanvasHeight};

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

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

Rect Overlap(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

bool SameItem(const DrawList& a, const DrawItem& x, const DrawList& b, const DrawItem& y) {
  if (x.kind != y.kind || x.texture != y.texture || x.version != y.version || x.backendTexture != y.backendTexture ||
      x.textSerial != y.textSerial || !Same(x.rect, y.rect) || x.uv != y.uv || !(x.color == y.color) ||
      !Same(x.clip, y.clip)) {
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
}  // namespace

bool Same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
bool Same(const CanvasView& a, const CanvasView& b) {
  return a.framebufferWidth == b.framebufferWidth && a.framebufferHeight == b.framebufferHeight &&
         a.scale == b.scale && a.offsetX == b.offsetX && a.offsetY == b.offsetY;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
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

bool Inside(const PixelRect& inner, const PixelRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

PixelRect Bounds(const CanvasView& view, const DrawItem& item) {
  if (item.kind == DrawItem::Kind::Model) return item.reach;
  PixelRect r = view.ToPixels(item.rect);
  PixelRect clip = view.ToPixels(item.clip);
  return Intersection({r.x - 2, r.y - 2, r.width + 4, r.height + 4}, clip);
}

namespace {

// A picture cut further or less far along its width (a filling bar) differs only between its two
// ends, as long as what both show of it is the same part of its texture in the same place.
bool OnlyItsEndMoved(const DrawItem& x, const DrawItem& y) {
  if (x.kind != DrawItem::Kind::Quad || y.kind != DrawItem::Kind::Quad || x.texture != y.texture ||
      x.version != y.version || x.backendTexture != y.backendTexture || x.textSerial != y.textSerial ||
      !(x.color == y.color) || !Same(x.clip, y.clip) || x.rect.x != y.rect.x || x.rect.y != y.rect.y ||
      x.rect.height != y.rect.height || x.uv.x != y.uv.x || x.uv.y != y.uv.y || x.uv.w != y.uv.w ||
      !(x.rect.width > 0) || !(y.rect.width > 0)) {
    return false;
  }
  // Texture units a canvas unit, within the rounding of the width and the cut.
  const float a = (x.uv.z - x.uv.x) / x.rect.width, b = (y.uv.z - y.uv.x) / y.rect.width;
  return std::abs(a - b) <= 1e-6f * std::max(std::abs(a), std::abs(b));
}

PixelRect ItemDamage(const CanvasView& view, const DrawItem& x, const DrawItem& y) {
  if (!OnlyItsEndMoved(x, y)) return Union(Bounds(view, x), Bounds(view, y));
  const float from = std::min(x.rect.x + x.rect.width, y.rect.x + y.rect.width);
  const float to = std::max(x.rect.x + x.rect.width, y.rect.x + y.rect.width);
  DrawItem between = x;
  between.rect = {from, x.rect.y, to - from, x.rect.height};
  return Bounds(view, between);
}

// What a rectangle of its own costs beyond its pixels (the software renderer works in tiles of 64 x 64,
// and each part shown is a request to the window system), in pixels.
constexpr int64_t kRectCost = 64 * 64;

int64_t Area(const PixelRect& r) { return static_cast<int64_t>(r.width) * r.height; }

void AddDamage(std::vector<PixelRect>& rects, PixelRect r) {
  if (Empty(r)) return;
  // Merged with any rectangle it would cost less drawn together with, and the result again.
  for (size_t i = 0; i < rects.size();) {
    const PixelRect both = Union(rects[i], r);
    if (Area(both) <= Area(rects[i]) + Area(r) + kRectCost) {
      r = both;
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;
    } else {
      ++i;
    }
  }
  rects.push_back(r);
}

}  // namespace

void DamageRects(const DrawList& now, const DrawList& before, std::vector<PixelRect>& out) {
  out.clear();
  const PixelRect all{0, 0, now.view.framebufferWidth, now.view.framebufferHeight};
  auto whole = [&] {
    out.assign(1, all);
  };
  if (!now.valid || !before.valid || !Same(now.view, before.view) || !(now.bars == before.bars)) return whole();
  size_t i = 0, j = 0;
  for (;;) {
    while (i < now.items.size() && now.items[i].culled) ++i;
    while (j < before.items.size() && before.items[j].culled) ++j;
    bool nowDone = i == now.items.size(), beforeDone = j == before.items.size();
    if (nowDone || beforeDone) break;
    const DrawItem& x = now.items[i];
    const DrawItem& y = before.items[j];
    if (x.kind != y.kind) return whole();
    if (!SameItem(now, x, before, y)) AddDamage(out, Intersection(ItemDamage(now.view, x, y), all));
    ++i;
    ++j;
  }
  if (i != now.items.size() || j != before.items.size()) return whole();
}

PixelRect Damage(const DrawList& now, const DrawList& before) {
  std::vector<PixelRect> rects;
  DamageRects(now, before, rects);
  PixelRect damage;
  for (const PixelRect& r : rects) damage = Union(damage, r);
  return damage;
}

namespace {

PixelRect Reach(const DrawItem& pass, const std::vector<PartItem>& parts) {
  // Each box lies within the rectangle round its corners on screen; a corner at or behind the eye
  // has no place on screen, and then the whole scissor may be touched.
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (size_t i = pass.firstPart; i < pass.firstPart + pass.partCount; ++i) {
    const glm::mat4 mvp = pass.viewProjection * parts[i].model;
    for (int corner = 0; corner < 8; ++corner) {
      glm::vec4 unit{(corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f, 1.0f};
      glm::vec4 clip = mvp * unit;
      if (!(clip.w > 1e-6f)) return pass.scissor;
      float x = (clip.x / clip.w + 1.0f) * 0.5f, y = (clip.y / clip.w + 1.0f) * 0.5f;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (!(x1 >= x0 && y1 >= y0)) return pass.scissor;
  // A pixel of margin for the rasteriser's rounding; far outside, kept within what an int holds.
  const PixelRect& v = pass.viewport;
  auto edge = [](int origin, int size, double at, bool up) {
    double p = static_cast<double>(origin) + static_cast<double>(size) * at;
    p = up ? std::ceil(p) + 1 : std::floor(p) - 1;
    return static_cast<int>(std::clamp(p, -1e6, 1e6));
  };
  int left = edge(v.x, v.width, x0, false), right = edge(v.x, v.width, x1, true);
  int bottom = edge(v.y, v.height, y0, false), top = edge(v.y, v.height, y1, true);
  return Intersection({left, bottom, right - left, top - bottom}, pass.scissor);
}

}  // namespace

void FindBackdrop(const DrawList& list, size_t index, Backdrop& out) {
  out.valid = false;
  out.items.clear();
  if (index >= list.items.size() || list.items[index].kind != DrawItem::Kind::Model) return;
  out.rect = list.items[index].scissor;
  out.view = list.view;
  out.bars = list.bars;
  for (size_t i = 0; i < index; ++i) {
    const DrawItem& item = list.items[i];
    if (item.culled || Empty(Intersection(Bounds(list.view, item), out.rect))) continue;
    // Another model's parts live in its own list: not worth comparing for the one viewer there is.
    if (item.kind != DrawItem::Kind::Quad) {
      out.items.clear();
      return;
    }
    out.items.push_back(item);
  }
  out.valid = true;
}

bool Same(const Backdrop& a, const Backdrop& b) {
  if (!a.valid || !b.valid || !Same(a.rect, b.rect) || !Same(a.view, b.view) || !(a.bars == b.bars) ||
      a.items.size() != b.items.size()) {
    return false;
  }
  // Quads only: their comparison needs no part list.
  const DrawList none;
  for (size_t i = 0; i < a.items.size(); ++i) {
    if (!SameItem(none, a.items[i], none, b.items[i])) return false;
  }
  return true;
}

float DrawRecorder::SnapX(float canvasX) const {
  return (std::round(view_.offsetX + canvasX * view_.scale) - view_.offsetX) / view_.scale;
}
float DrawRecorder::SnapY(float canvasY) const {
  return (std::round(view_.offsetY + canvasY * view_.scale) - view_.offsetY) / view_.scale;
}

void DrawRecorder::Record(const Engine& engine, glm::ivec2 framebufferSize, DrawList& list) {
  view_ = CanvasView::Fit(framebufferSize.x, framebufferSize.y);
  TextMeasure* engineLayouter = engine.Find<TextMeasure>();
  layouter_ = engineLayouter ? engineLayouter : &ownLayouter_;
  list_ = &list;
  list.Clear();
  list.view = view_;
  stateChanged_ = false;
  drawnViewer_ = nullptr;
  drawnSlot_ = nullptr;
  // Found again after a scene load replaced the objects.
  if (!viewer_) viewer_ = FindByName(engine, options_.viewerObject);
  if (!area_ && !options_.viewerArea.empty()) area_ = FindByName(engine, options_.viewerArea);
  for (const auto& root : engine.roots()) Visit(*root, kCanvas, kCanvas, nullptr);
  clip_ = kCanvas;
  if (SceneObject* focused = focusRing_.get(); focused && focused->activeInHierarchy()) RecordFocusRing(*focused);
  if (!notice_.empty()) RecordNotice();
  list_ = nullptr;
}

void DrawRecorder::Cull(DrawList& list) {
  covers_.clear();
  // Once an opaque rectangle fills the canvas, nothing under it shows: everything is clipped to it.
  bool canvasCovered = false;
  for (auto it = list.items.rbegin(); it != list.items.rend(); ++it) {
    DrawItem& item = *it;
    if (canvasCovered) {
      item.culled = true;
      continue;
    }
    if (item.pendingText) PlaceText(item);
    const Rect shown = Overlap(item.rect, item.clip);
    if (shown.width <= 0 || shown.height <= 0) item.culled = true;
    for (Cover& cover : covers_) {
      if (item.culled) break;
      if (!Inside(shown, cover.shown)) continue;
      if (cover.opaque < 0) cover.opaque = Opaque(*cover.item) ? 1 : 0;
      if (cover.opaque) item.culled = true;
    }
    if (!item.culled && item.kind == DrawItem::Kind::Quad && item.color.a >= 1 && !item.textSerial) {
      covers_.push_back({&item, shown, -1});
      if (Inside(kCanvas, shown)) {
        covers_.back().opaque = Opaque(item) ? 1 : 0;
        canvasCovered = covers_.back().opaque == 1;
        item.fillsCanvas = canvasCovered;
      }
    }
  }
}

void DrawRecorder::PlaceAll(DrawList& list) {
  for (DrawItem& item : list.items) {
    if (item.pendingText) PlaceText(item);
  }
}

bool DrawRecorder::PrepareHidden(const Engine& engine, std::chrono::microseconds budget) {
  if (view_.scale <= 0) return true;
  constexpr size_t kRemembered = 4096;
  if (prepared_.size() > kRemembered) prepared_.clear();
  const auto until = std::chrono::steady_clock::now() + budget;
  for (const auto& root : engine.roots()) {
    if (!PrepareHiddenUnder(*root, false, until)) return false;
  }
  return true;
}

bool DrawRecorder::PrepareHiddenUnder(const SceneObject& object, bool hidden,
                                      std::chrono::steady_clock::time_point until) {
  if (object.isDestroyed()) return true;
  hidden = hidden || !object.activeSelf();
  if (hidden) {
    for (const auto& c : object.components()) {
      // Text is a final class: its type name tells it without a cast.
      if (c->isDestroyed() || c->typeName() != Text::kTypeName) continue;
      const auto* text = static_cast<const Text*>(c.get());
      if (text->text().empty()) continue;
      auto [it, added] = prepared_.try_emplace(text, text->version());
      if (!added && it->second == text->version()) continue;
      it->second = text->version();
      layouter_->Rasterise(TextMeasure::RequestFor(*text, CanvasRect(object)), text->color(), view_.scale);
      if (std::chrono::steady_clock::now() >= until) return false;
    }
  }
  for (const auto& child : object.children()) {
    if (!PrepareHiddenUnder(*child, hidden, until)) return false;
  }
  return true;
}

void DrawRecorder::Sweep() {
  std::erase_if(opacity_, [](const auto& entry) { return entry.second.owner.expired(); });
}

bool DrawRecorder::Opaque(const DrawItem& item) {
  if (!item.texture) return item.backendTexture == backend_.white();
  const Texture& texture = *item.texture;
  if (std::optional<bool> known = texture.opaqueWhileLetGo()) return *known;
  if (options_.decodeAside && !texture.pixelsDecoded()) {
    // Not there yet: it covers nothing until it arrives (its version changes then).
    options_.decodeAside(item.texture);
    return false;
  }
  auto [it, added] = opacity_.try_emplace(&texture);
  Opacity& known = it->second;
  if (!added && known.owner.lock() == item.texture && known.version == texture.version()) return known.opaque;
  const auto& pixels = texture.pixels();
  bool opaque = !pixels.empty() && pixels.size() == static_cast<size_t>(texture.width()) * texture.height() * 4;
  for (size_t i = 3; opaque && i < pixels.size(); i += 4) opaque = pixels[i] == 255;
  known = {item.texture, texture.version(), opaque};
  return opaque;
}

void DrawRecorder::AddQuad(std::shared_ptr<Texture> texture, BackendTexture backendTexture, uint64_t textSerial,
                           const Rect& rect, glm::vec4 uv, Color color) {
  // What the painter would not draw is no part of the frame.
  if (rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
  // A picture in view is decoded as soon as it is recorded, also under something opaque (the home
  // screen under the splash), so that it is there when it shows.
  if (texture && options_.decodeAside && !texture->pixelsDecoded() && !texture->pixelsLetGo() && rect.x < clip_.x + clip_.width &&
      clip_.x < rect.x + rect.width && rect.y < clip_.y + clip_.height && clip_.y < rect.y + rect.height) {
    options_.decodeAside(texture);
  }
  DrawItem& item = list_->items.emplace_back();
  item.kind = DrawItem::Kind::Quad;
  item.version = texture ? texture->version() : 0;
  item.texture = std::move(texture);
  item.backendTexture = backendTexture;
  item.textSerial = textSerial;
  item.rect = rect;
  item.uv = uv;
  item.color = color;
  item.clip = clip_;
}

void DrawRecorder::Visit(SceneObject& object, const Rect& parentRect, const Rect& clip, const ScrollView* moving) {
  if (object.isDestroyed() || !object.activeInHierarchy()) return;
  // One pass over the components, told apart by their type names (all final classes): a cast to each
  // compares type names, several times over, for every object on every frame.
  const LayoutRect* layout = nullptr;
  const ScrollView* scroll = nullptr;
  for (const auto& c : object.components()) {
    if (c->isDestroyed()) continue;
    const std::string_view type = c->typeName();
    if (!layout && type == LayoutRect::kTypeName) layout = static_cast<const LayoutRect*>(c.get());
    if (!scroll && type == ScrollView::kTypeName) scroll = static_cast<const ScrollView*>(c.get());
  }
  // As ChildRect has it: the layout rect resolved, moved by the parent's scroll view when it scrolls
  // this child.
  Rect rect = layout ? layout->Resolve(parentRect) : parentRect;
  if (moving) rect.y += moving->offset();
  // What a scroll view holds shows only in its view, its own text as much as its children.
  const Rect inner = scroll ? Overlap(clip, scroll->ViewOf(rect)) : clip;
  clip_ = clip;
  for (const auto& c : object.components()) {
    if (c->isDestroyed()) continue;
    const std::string_view type = c->typeName();
    if (type == Image::kTypeName) {
      RecordImage(static_cast<const Image&>(*c), rect, object);
    } else if (type == RawImage::kTypeName) {
      RecordRawImage(static_cast<const RawImage&>(*c), rect);
    } else if (type == Text::kTypeName) {
      const auto* text = static_cast<const Text*>(c.get());
      Rect textRect = rect;
      if (scroll) {
        textRect.y += scroll->offset();
        clip_ = inner;
      }
      RecordText(*text, textRect);
      clip_ = clip;
    }
  }

  // The model goes where its area is in the hierarchy: over the area's own picture, under what is
  // drawn later (toasts, panels, the overlay), wherever the model's objects sit in the tree.
  SceneObject* slot = options_.viewerArea.empty() ? viewer_.get() : area_.get();
  if (slot == &object && viewer_ && viewer_->activeInHierarchy()) RecordViewer(*viewer_);
  const auto& children = object.children();
  for (size_t i = 0; i < children.size(); ++i) {
    // The children a scroll view scrolls are those from its first scrolled one on.
    const bool scrolled = scroll && i >= scroll->firstScrolledChild();
    Visit(*children[i], rect, scrolled ? inner : clip, scrolled && scroll->offset() != 0 ? scroll : nullptr);
  }
  if (scroll) {
    clip_ = clip;
    RecordScrollIndicator(*scroll, rect);
  }
}

// A thin bar at the view's right edge whose length and place tell how much of the content shows and
// where; none when everything fits.
void DrawRecorder::RecordScrollIndicator(const ScrollView& scroll, const Rect& rect) {
  const float max = scroll.max();
  if (max <= 0) return;
  const Rect view = scroll.ViewOf(rect);
  const float content = view.height + max;
  const float length = std::max(kIndicatorMinLength, view.height * view.height / content);
  const float travel = view.height - length;
  const float top = view.y + view.height - travel * std::clamp(scroll.offset() / max, 0.0f, 1.0f);
  // A text that scrolls in its own view fills it: the bar goes just outside, clear of its lines.
  const bool ownText = scroll.object().GetComponent<Text>() != nullptr;
  const float x = ownText ? view.x + view.width + kIndicatorInset : view.x + view.width - kIndicatorWidth - kIndicatorInset;
  AddQuad(nullptr, backend_.white(), 0, {x, top - length, kIndicatorWidth, length}, {0, 0, 1, 1}, kIndicatorColor);
}

void DrawRecorder::RecordImage(const Image& image, const Rect& rect, const SceneObject& object) {
  Rect r = rect;
  std::shared_ptr<Texture> texture;
  if (image.picture() && image.picture()->width() > 0 && image.picture()->height() > 0) {
    texture = image.picture();
    if (image.preserveAspect()) {
      float pictureAspect = static_cast<float>(image.picture()->width()) / static_cast<float>(image.picture()->height());
      float fitW = std::min(r.width, r.height * pictureAspect);
      float fitH = fitW / pictureAspect;
      r = {r.x + (r.width - fitW) * 0.5f, r.y + (r.height - fitH) * 0.5f, fitW, fitH};
    }
  }
  float fill = std::clamp(image.fillAmount(), 0.0f, 1.0f);
  if (fill <= 0) return;
  r.width *= fill;
  Color color = image.color();
  if (&object == pressed_.get()) {
    color = PressedColor(color);
  } else if (&object == hovered_.get()) {
    color = HoveredColor(color);
  }
  // A screen's own colour over the whole canvas gives the bars beside it theirs.
  if (!texture && color.a >= 1 && Inside(kCanvas, r) && Inside(kCanvas, clip_)) list_->bars = color;
  AddQuad(std::move(texture), backend_.white(), 0, r, {0, 0, fill, 1}, color);
}

void DrawRecorder::RecordFocusRing(const SceneObject& object) {
  if (view_.scale <= 0) return;
  const Rect r = CanvasRect(object);
  const float w = kRingPixels / view_.scale;
  // Four strips of each line, the dark one just outside the control, the light one outside that.
  const auto frame = [&](float inset, Color color) {
    const float x0 = r.x - inset - w, y0 = r.y - inset - w, x1 = r.x + r.width + inset, y1 = r.y + r.height + inset;
    AddQuad(nullptr, backend_.white(), 0, {x0, y0, x1 + w - x0, w}, {0, 0, 1, 1}, color);
    AddQuad(nullptr, backend_.white(), 0, {x0, y1, x1 + w - x0, w}, {0, 0, 1, 1}, color);
    AddQuad(nullptr, backend_.white(), 0, {x0, y0 + w, w, y1 - y0 - w}, {0, 0, 1, 1}, color);
    AddQuad(nullptr, backend_.white(), 0, {x1, y0 + w, w, y1 - y0 - w}, {0, 0, 1, 1}, color);
  };
  frame(0, kRingInner);
  frame(w, kRingOuter);
}

// The platform's notice: a strip with its text, over everything else.
void DrawRecorder::RecordNotice() {
  if (view_.scale <= 0) return;
  const float width = kCanvasWidth - 4 * kNoticePadding;
  const TextRequest request{notice_, kNoticeFontSize, false, TextAlignment::Center, 0, width, kCanvasHeight, false};
  const TextLines lines = layouter_->Layout(request);
  auto image = backend_.LayOut(*layouter_, request, Color::White(), view_.scale);
  if (!image || lines.ink.width <= 0) return;
  // The strip fits the ink of the lines, which are centred in the text's width.
  const float h = static_cast<float>(image->height) / view_.scale;
  const float left = (kCanvasWidth - width) / 2;
  const float top = kNoticeTop - kNoticePadding;
  Rect strip{left + lines.ink.x - kNoticePadding, top - h - kNoticePadding, lines.ink.width + 2 * kNoticePadding,
             h + 2 * kNoticePadding};
  AddQuad(nullptr, backend_.white(), 0, strip, {0, 0, 1, 1}, kNoticeBack);
  AddQuad(nullptr, image->texture, image->serial,
          {SnapX(left), SnapY(top - h), static_cast<float>(image->width) / view_.scale, h}, {0, 0, 1, 1},
          Color::White());
}

void DrawRecorder::RecordRawImage(const RawImage& raw, const Rect& rect) {
  std::shared_ptr<Texture> texture;
  if (raw.texture() && raw.texture()->width() > 0 && raw.texture()->height() > 0) texture = raw.texture();
  AddQuad(std::move(texture), backend_.white(), 0, rect, {0, 0, 1, 1}, raw.color());
}

void DrawRecorder::RecordText(const Text& text, const Rect& rect) {
  if (text.text().empty() || view_.scale <= 0 || text.color().a <= 0) return;
  DrawItem& item = list_->items.emplace_back();
  item.pendingText = &text;
  item.rect = rect;
  item.uv = {0, 0, 1, 1};
  item.color = text.color();
  item.clip = clip_;
}

void DrawRecorder::PlaceText(DrawItem& item) {
  const Text& text = *item.pendingText;
  const Rect rect = item.rect;
  item.pendingText = nullptr;
  // Drawn in its colour (colour glyphs keep theirs); only the alpha is left to the painter.
  const Color rgb{text.color().r, text.color().g, text.color().b, 1};
  auto image = backend_.LayOut(*layouter_, TextMeasure::RequestFor(text, rect), rgb, view_.scale);
  if (!image) {
    item.culled = true;  // nothing to draw
    return;
  }
  item.color = {1, 1, 1, text.color().a};
  float w = static_cast<float>(image->width) / view_.scale;
  const Rect placed = TextMeasure::Place(rect, text.alignment(), static_cast<float>(image->height) / view_.scale);
  float h = placed.height;
  // The layout aligns the lines within the text's width; a narrower picture is aligned here.
  float x = rect.x + (rect.width - w) * 0.5f;
  switch (text.alignment()) {
    case TextAlignment::TopLeft:
    case TextAlignment::Left:
    case TextAlignment::BottomLeft: x = rect.x; break;
    case TextAlignment::TopRight:
    case TextAlignment::Right:
    case TextAlignment::BottomRight: x = rect.x + rect.width - w; break;
    default: break;
  }
  float y = placed.y;
  // Whole pixels keep the glyphs as sharp as they were rasterised.
  item.backendTexture = image->texture;
  item.textSerial = image->serial;
  item.rect = {SnapX(x), SnapY(y), w, h};
  // Only the columns that show anything are drawn: a label's picture is as wide as its rectangle, and
  // a changing figure in it should damage no more than its glyphs. Whole pixels, so each column
  // lands where it did.
  if (image->inkRight > image->inkLeft && image->width > 0) {
    const float width = static_cast<float>(image->width);
    item.rect.x += static_cast<float>(image->inkLeft) / view_.scale;
    item.rect.width = static_cast<float>(image->inkRight - image->inkLeft) / view_.scale;
    item.uv.x = static_cast<float>(image->inkLeft) / width;
    item.uv.z = static_cast<float>(image->inkRight) / width;
  }
}

void DrawRecorder::CollectParts(SceneObject& object, glm::vec3 pivot, float& yMin, float& yMax, float& radius) {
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
    if (object.activeInHierarchy() && mesh->material && mesh->material->mainTexture) parts_.push_back({mesh, world});
  }
  for (const auto& child : object.children()) CollectParts(*child, pivot, yMin, yMax, radius);
}

void DrawRecorder::RecordViewer(SceneObject& viewerObject) {
  drawnArea_ = area_ ? CanvasRect(*area_) : CanvasRect(viewerObject);
  drawnViewer_ = viewerObject;
  drawnSlot_ = area_ ? area_.get() : &viewerObject;
  PixelRect px = view_.ToPixels(drawnArea_);
  if (px.width <= 0 || px.height <= 0) return;
  parts_.clear();
  glm::vec3 pivot = viewerObject.worldPosition();
  float yMin = INFINITY, yMax = -INFINITY, radius = 0;
  CollectParts(viewerObject, pivot, yMin, yMax, radius);
  if (parts_.empty() || !(yMax > yMin)) return;

  // A camera on the +z side looking at the model's middle, far enough that all of it fits as it turns.
  float aspect = static_cast<float>(px.width) / static_cast<float>(px.height);
  float t = std::tan(kFieldOfView * 0.5f);
  // Seen from above, the box's top and depth add to its height on screen.
  float tiltRadians = glm::radians(std::abs(options_.viewerTiltDegrees));
  float height = (yMax - yMin) * std::cos(tiltRadians) + 2 * radius * std::sin(tiltRadians);
  float distance = std::max((height * 0.5f * kViewerMargin) / t + radius, (radius * kViewerMargin) / (t * aspect) + radius);
  // Zoomed in, the camera comes closer; it stays outside the model's turning circle.
  const SceneObject& slot = area_ ? *area_ : viewerObject;
  if (const Zoom* zoom = slot.GetComponent<Zoom>()) {
    distance = std::max(distance / zoom->value(), radius * 1.05f);
  }
  glm::vec3 target{pivot.x, (yMin + yMax) * 0.5f, pivot.z};
  // From above by the tilt, on the +z side: the tilt belongs to the camera, which does not turn.
  float tilt = glm::radians(options_.viewerTiltDegrees);
  glm::vec3 eye = target + distance * glm::vec3(0, std::sin(tilt), std::cos(tilt));
  glm::mat4 viewMatrix = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
  glm::mat4 projection = glm::perspective(kFieldOfView, aspect, distance * 0.05f, distance * 4.0f);

  // The scissor still clips to the canvas (and the clip); the viewport narrows drawing to the area.
  PixelRect scissor = Intersection(Intersection(px, view_.canvasPixels()), view_.ToPixels(clip_));
  if (Empty(scissor)) return;
  DrawItem pass;
  pass.kind = DrawItem::Kind::Model;
  pass.rect = drawnArea_;
  pass.clip = clip_;
  pass.scissor = scissor;
  pass.viewport = px;
  pass.viewProjection = projection * viewMatrix;
  pass.firstPart = list_->parts.size();
  for (SkinLayer layer : {SkinLayer::Inner, SkinLayer::Outer}) {
    for (const ModelPart& part : parts_) {
      const auto& texture = part.renderer->material->mainTexture;
      if (texture->width() <= 0 || texture->height() <= 0) continue;
      if (layer == SkinLayer::Outer && !ShowsOuterLayer(*texture, part.renderer->part)) continue;
      glm::vec3 pixels = glm::vec3(SkinPartSize(part.renderer->part, part.renderer->slimArms));
      float inflate = layer == SkinLayer::Outer ? SkinOuterInflate(part.renderer->part) : 0.0f;
      glm::vec3 scale = part.renderer->boxSize * (pixels + 2.0f * inflate) / pixels;
      list_->parts.push_back({texture, texture->version(), part.renderer->part, part.renderer->slimArms, layer,
                              glm::scale(part.world, scale)});
    }
  }
  pass.partCount = list_->parts.size() - pass.firstPart;
  if (pass.partCount == 0) return;
  pass.reach = Reach(pass, list_->parts);
  list_->items.push_back(std::move(pass));
}

}  // namespace kribble
