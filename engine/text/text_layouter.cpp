#include "engine/text/text_layouter.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kribble {

namespace {

constexpr size_t kKeptLayouts = 512;
constexpr std::chrono::milliseconds kWarmUpPause{250};
constexpr int kMaxPictureSide = 8192;

// One font map for the process, used by one thread at a time.
struct PangoState {
  std::mutex mutex;
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  std::jthread warmUp;
  // Set once a text in a script of the fallback fonts is laid out: their faces are warmed then.
  std::atomic<bool> scriptsWanted{false};
  std::mutex wantLock;
  std::condition_variable_any wanted;

  void WantScripts() {
    if (scriptsWanted.load()) return;
    {
      std::lock_guard lock(wantLock);
      scriptsWanted = true;
    }
    wanted.notify_all();
  }

  // Pango's own state is left for the process's end: its font map loads fonts on a thread of its own,
  // so that fontconfig cannot be shut down safely before.
  ~PangoState() { StopWarmUp(); }
  void StopWarmUp() {
    if (!warmUp.joinable()) return;
    warmUp.request_stop();
    warmUp.join();
  }

  // With the mutex held.
  PangoContext* Context() {
    if (context) return context;
    map = pango_cairo_font_map_new();
    context = pango_font_map_create_context(map);
    // Unhinted metrics: the lines come out the same at every scale, so the window and a headless run
    // break them alike.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
  }
};

PangoState& State() {
  static PangoState state;
  return state;
}

PangoFontDescription* Font(int size, bool bold) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kTextFamily);
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, static_cast<double>(std::clamp(size, 1, 512)) * PANGO_SCALE);
  return font;
}

// What the layout is given: valid UTF-8 of at most kMaxLaidOutBytes, with control characters other
// than line breaks taken out (a tab is a space), so that none shows as a box or turns text around.
std::string Prepared(std::string_view text) {
  size_t n = std::min(text.size(), kMaxLaidOutBytes);
  while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::string head;
  head.reserve(n);
  for (char c : text.substr(0, n)) {
    if (c != '\0') head += c;
  }
  gchar* valid = g_utf8_make_valid(head.data(), static_cast<gssize>(head.size()));
  std::string out;
  out.reserve(head.size());
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c == '\n') {
      out += '\n';
    } else if (c == '\t') {
      out += ' ';
    } else if (c == 0x2028 || c == 0x2029) {
      out += '\n';
    } else if (c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0x202A && c <= 0x202E)) {
      // Embeddings and overrides are left out: an unbalanced one would turn the rest of the text
      // around (isolates and marks, which cannot, stay).
    } else {
      out.append(p, static_cast<size_t>(g_utf8_next_char(p) - p));
    }
  }
  g_free(valid);
  return out;
}

// Whether a text has characters that the Latin face leaves to the fallback fonts (CJK, Arabic,
// Devanagari, emoji …), whose first loads are slow and memory heavy.
bool HasOtherScripts(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++p;  // laid out as U+FFFD, which the Latin face has
      continue;
    }
    // Latin, Greek, Cyrillic and Armenian, and the punctuation and symbols from U+2000, are the
    // Latin face's.
    if (c >= 0x0590 && !(c >= 0x2000 && c < 0x2C00)) return true;
    p = g_utf8_next_char(p);
  }
  return false;
}

PangoAlignment LineAlignment(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Left:
    case TextAlignment::BottomLeft: return PANGO_ALIGN_LEFT;
    case TextAlignment::TopRight:
    case TextAlignment::Right:
    case TextAlignment::BottomRight: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_CENTER;
  }
}

}  // namespace

namespace {

Rect ToRect(const PangoRectangle& r) {
  constexpr float unit = 1.0f / PANGO_SCALE;
  return {static_cast<float>(r.x) * unit, static_cast<float>(r.y) * unit, static_cast<float>(r.width) * unit,
          static_cast<float>(r.height) * unit};
}

// The lines' height when at most `height` (Pango units) may show and at most maxLines lines.
void FitHeight(PangoLayout* layout, int height, int maxLines) {
  pango_layout_set_height(layout, height);
  if (maxLines <= 0 || pango_layout_get_line_count(layout) <= maxLines) return;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  for (int i = 0; i < maxLines - 1 && pango_layout_iter_next_line(iter);) ++i;
  PangoRectangle line;
  pango_layout_iter_get_line_extents(iter, nullptr, &line);
  pango_layout_iter_free(iter);
  pango_layout_set_height(layout, std::min(height, line.y + line.height));
}

// Where the text was cut between paragraphs, Pango drops the lines without an ellipsis: the shown
// part gets one of its own. True when the text was cut.
bool MarkCut(PangoLayout* layout, const std::string& text) {
  if (pango_layout_is_ellipsized(layout)) return true;
  const int count = pango_layout_get_line_count(layout);
  PangoLayoutLine* last = count > 0 ? pango_layout_get_line_readonly(layout, count - 1) : nullptr;
  if (!last) return false;
  size_t end = static_cast<size_t>(last->start_index + last->length);
  if (end >= text.size()) return false;
  std::string shown = text.substr(0, end);
  while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
  shown += "\u2026";
  pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
  return true;
}

// With the state's mutex held. A layout let go of by another text (`spare`) is set up afresh, every
// setting of its own, which lays it out as a new one would be.
PangoLayout* MakeLayout(PangoContext* context, const TextRequest& r, TextLines& lines, PangoLayout* spare = nullptr) {
  PangoLayout* layout = spare ? spare : pango_layout_new(context);
  PangoFontDescription* font = Font(r.fontSize, r.bold);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  const std::string text = Prepared(r.text);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  pango_layout_set_auto_dir(layout, TRUE);
  pango_layout_set_alignment(layout, LineAlignment(r.alignment));
  const int width = std::max(1, static_cast<int>(std::floor(r.width * PANGO_SCALE)));
  pango_layout_set_width(layout, width);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  const int height = std::max(1, static_cast<int>(std::floor(r.height * PANGO_SCALE)));
  bool cut = false;
  if (!r.scrolls) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    FitHeight(layout, height, r.maxLines);
    cut = MarkCut(layout, text);
  } else {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(layout, -1);
  }
  // Marks above the first line or below the last (Arabic, Devanagari, emoji) are room the lines take.
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  auto overhang = [&] { return std::max(0, -ink.y) + std::max(0, ink.y + ink.height - logical.y - logical.height); };
  if (!r.scrolls && overhang() > 0 && logical.y + logical.height + overhang() > height) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    FitHeight(layout, std::max(1, height - overhang()), r.maxLines);
    cut = MarkCut(layout, text);
    pango_layout_get_extents(layout, &ink, &logical);
  }
  const int top = std::max(0, -ink.y);
  const int bottom = std::max(logical.y + logical.height, ink.y + ink.height);
  lines.width = r.width;
  lines.top = static_cast<float>(top) / PANGO_SCALE;
  lines.height = static_cast<float>(top + bottom) / PANGO_SCALE;
  if (ink.width > 0 && ink.height > 0) {
    lines.ink = ToRect(ink);
    lines.ink.y += lines.top;
  }
  lines.lines = text.empty() ? 0 : pango_layout_get_line_count(layout);
  lines.truncated = cut;
  lines.missingGlyphs = pango_layout_get_unknown_glyphs_count(layout);
  PangoLayoutLine* first = pango_layout_get_line_readonly(layout, 0);
  lines.rightToLeft = first && first->resolved_dir == PANGO_DIRECTION_RTL;
  return layout;
}

}  // namespace

struct TextLayouter::Impl {
  struct Entry;
  using Entries = std::map<TextKey, Entry, TextKeyLess>;
  struct Entry {
    PangoLayout* layout = nullptr;
    TextLines lines;
    std::list<Entries::iterator>::iterator age;
  };
  Entries entries;
  std::list<Entries::iterator> ages;  // most recently used first
  uint64_t made = 0;
  // Layouts let go of, for the next texts: a text that changes every frame then makes no new layout.
  std::vector<PangoLayout*> spares;
  // A picture's pixels are drawn here when it is no larger, and the surface kept for the next one.
  cairo_surface_t* surface = nullptr;

  ~Impl() {
    std::lock_guard lock(State().mutex);
    for (auto& [key, entry] : entries) {
      if (entry.layout) g_object_unref(entry.layout);
    }
    for (PangoLayout* spare : spares) g_object_unref(spare);
    if (surface) cairo_surface_destroy(surface);
  }

  // With the state's mutex held. `drawn`: its layout is wanted, not only its lines.
  Entry& Find(const TextRequest& r, bool drawn) {
    if (auto it = entries.find(r); it != entries.end()) {
      ages.splice(ages.begin(), ages, it->second.age);
      // Let go of since: laid out again, as it was.
      if (drawn && !it->second.layout) {
        ++made;
        it->second.layout = MakeLayout(State().Context(), r, it->second.lines, TakeSpare());
      }
      return it->second;
    }
    if (entries.size() >= kKeptLayouts) {
      auto oldest = ages.back();
      if (oldest->second.layout) g_object_unref(oldest->second.layout);
      entries.erase(oldest);
      ages.pop_back();
    }
    ++made;
    if (HasOtherScripts(r.text)) State().WantScripts();
    auto it = entries.emplace(TextKey(r), Entry{}).first;
    it->second.layout = MakeLayout(State().Context(), r, it->second.lines, TakeSpare());
    ages.push_front(it);
    it->second.age = ages.begin();
    return it->second;
  }

  PangoLayout* TakeSpare() {
    if (spares.empty()) return nullptr;
    PangoLayout* spare = spares.back();
    spares.pop_back();
    return spare;
  }

  // An ARGB surface of that size, cleared; the kept one when it has the size.
  cairo_surface_t* Surface(int width, int height) {
    constexpr int kKeptPixels = 64 * 1024;
    if (surface && cairo_image_surface_get_width(surface) == width && cairo_image_surface_get_height(surface) == height) {
      cairo_surface_flush(surface);
      std::memset(cairo_image_surface_get_data(surface), 0,
                  static_cast<size_t>(cairo_image_surface_get_stride(surface)) * static_cast<size_t>(height));
      cairo_surface_mark_dirty(surface);
      return cairo_surface_reference(surface);
    }
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (static_cast<int64_t>(width) * height <= kKeptPixels) {
      if (surface) cairo_surface_destroy(surface);
      surface = cairo_surface_reference(made);
    }
    return made;
  }
};

TextLayouter::TextLayouter() : impl_(std::make_unique<Impl>()) {}
TextLayouter::~TextLayouter() = default;

void TextLayouter::WarmUpAside() {
  PangoState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.warmUp.joinable() || state.context) return;
  state.warmUp = std::jthread([&state](std::stop_token stop) {
    // The splash's faces first, then the other screens' in Latin, then every script in the faces
    // of the lists and cards, then in the rest.
    struct Face {
      int size;
      bool bold;
    };
    const Face splash[] = {{120, true}, {44, false}, {48, false}};
    const Face lists[] = {{36, true}, {26, false}, {32, true}, {30, false}, {36, false}};
    const Face others[] = {{40, false}, {64, true}, {56, true}, {38, false}, {48, true}, {40, true}, {26, true}};
    const char* latin = "Kribble 0123456789 %";
    const char* scripts = "Kribble 你好世界 こんにちは 안녕 مرحبا بالعالم नमस्ते Привет Γειά שלום ไทย 😀";
    auto warm = [&](const char* sample, const Face& face, bool drawn = false) {
      if (stop.stop_requested()) return false;
      std::lock_guard hold(state.mutex);
      TextLines lines;
      TextRequest request{sample, face.size, face.bold, TextAlignment::Center, 0, 1000, 1000, true};
      PangoLayout* layout = MakeLayout(state.Context(), request, lines);
      // Drawn too, at the scale of a first window (half the canvas): a face's first glyphs cost
      // FreeType's look at the whole face, which the first frame then need not wait for.
      if (drawn) {
        constexpr double kScale = 0.5;
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(lines.width * kScale)),
            static_cast<int>(std::ceil(lines.height * kScale)));
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, kScale, kScale);
        cairo_move_to(cr, 0, lines.top);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
      }
      g_object_unref(layout);
      return true;
    };
    for (const Face& face : splash) {
      if (!warm(latin, face, true)) return;
    }
    // The rest waits until the first frames are out (the splash shows for seconds), so that it holds
    // neither the layout nor a core from them.
    {
      std::mutex pause;
      std::unique_lock lock(pause);
      std::condition_variable_any().wait_for(lock, stop, kWarmUpPause, [] { return false; });
    }
    for (const Face& face : lists) {
      if (!warm(latin, face)) return;
    }
    for (const Face& face : others) {
      if (!warm(latin, face)) return;
    }
    // The other scripts' fonts only once the app lays out a text that needs them.
    {
      std::unique_lock lock(state.wantLock);
      if (!state.wanted.wait(lock, stop, [&state] { return state.scriptsWanted.load(); })) return;
    }
    for (const Face& face : lists) {
      if (!warm(scripts, face)) return;
    }
    for (const Face& face : others) {
      if (!warm(scripts, face)) return;
    }
  });
}

void TextLayouter::StopWarmUp() { State().StopWarmUp(); }

TextLines TextLayouter::Layout(const TextRequest& request) {
  if (request.text.empty()) return {request.width, 0, {}, 0, false, 0, false};
  std::lock_guard lock(State().mutex);
  return impl_->Find(request, false).lines;
}

void TextLayouter::LetGo(const TextRequest& request) {
  constexpr size_t kSpares = 4;
  std::lock_guard lock(State().mutex);
  auto it = impl_->entries.find(request);
  if (it == impl_->entries.end() || !it->second.layout) return;
  if (impl_->spares.size() < kSpares) {
    impl_->spares.push_back(it->second.layout);
  } else {
    g_object_unref(it->second.layout);
  }
  it->second.layout = nullptr;
}

TextPicture TextLayouter::Rasterise(const TextRequest& request, Color color, float scale) {
  TextPicture picture;
  if (request.text.empty() || !(scale > 0)) return picture;
  std::lock_guard lock(State().mutex);
  Impl::Entry& entry = impl_->Find(request, true);
  picture.width = std::clamp(static_cast<int>(std::ceil(entry.lines.width * scale)), 0, kMaxPictureSide);
  picture.height = std::clamp(static_cast<int>(std::ceil(entry.lines.height * scale)), 0, kMaxPictureSide);
  if (picture.width == 0 || picture.height == 0) return {};
  cairo_surface_t* surface = impl_->Surface(picture.width, picture.height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  cairo_move_to(cr, 0, entry.lines.top);
  cairo_set_source_rgb(cr, color.r, color.g, color.b);
  pango_cairo_show_layout(cr, entry.layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
  uint8_t* out = picture.rgba.data();
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x, out += 4) {
      uint32_t p = row[x];
      uint32_t a = p >> 24;
      if (a == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
      // Cairo keeps colours multiplied by their alpha; the painter blends them unmultiplied.
      out[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (((p >> 16) & 255) * 255 + a / 2) / a));
      out[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (((p >> 8) & 255) * 255 + a / 2) / a));
      out[2] = static_cast<uint8_t>(std::min<uint32_t>(255, ((p & 255) * 255 + a / 2) / a));
      out[3] = static_cast<uint8_t>(a);
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

uint64_t TextLayouter::layouts() const {
  std::lock_guard lock(State().mutex);
  return impl_->made;
}

}  // namespace kribble

kribble::TextMeasure* kribble_text_make_layouter() { return new kribble::TextLayouter(); }
void kribble_text_warm_up_aside() { kribble::TextLayouter::WarmUpAside(); }
void kribble_text_stop_warm_up() { kribble::TextLayouter::StopWarmUp(); }
