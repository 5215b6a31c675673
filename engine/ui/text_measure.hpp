// TextMeasure: texts laid out (shaping, both directions, Unicode line breaking, ellipsis, font
// fallback) in canvas units, the same with a window or without, and drawn into pictures at any scale.
// The engine's service of this type is what the window draws with and what scroll views and the
// driver measure with. Its implementation (engine/text, over Pango) is a library of its own, opened
// when the first text is laid out (engine/ui/text_service.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/color.hpp"
#include "engine/ui/layout_rect.hpp"
#include "engine/ui/text.hpp"

namespace kribble {

// What of a text reaches the layout: a megabyte of description is not laid out to show five lines.
inline constexpr size_t kMaxLaidOutBytes = 4096;

struct TextRequest {
  std::string_view text;
  int fontSize = 40;  // canvas units
  bool bold = false;
  TextAlignment alignment = TextAlignment::Center;
  int maxLines = 0;
  float width = 0, height = 0;  // the rectangle, canvas units
  bool scrolls = false;
};

struct TextLines {
  float width = 0, height = 0;  // the lines' box: the request's width, the lines' height and their ink's
  float top = 0;                // where the first line starts in the box (below marks that rise above it)
  Rect ink;                     // from the box's top left, y down
  int lines = 0;
  bool truncated = false;  // an ellipsis cut it
  int missingGlyphs = 0;   // code points drawn as the missing-glyph box
  bool rightToLeft = false;
};

struct TextPicture {
  int width = 0, height = 0;  // pixels
  std::vector<uint8_t> rgba;  // rows from the top, not premultiplied
};

struct TextLayoutInfo {
  Rect placed;  // the rectangle the laid-out lines take, on the canvas
  Rect ink;     // the drawn glyphs' extent, on the canvas; empty when nothing is drawn
  int lines = 0;
  bool truncated = false;
  int missingGlyphs = 0;
  bool rightToLeft = false;
};

// A request kept as a key: its text owned (as far as it is laid out), the rest as asked.
struct TextKey {
  std::string text;
  TextRequest shape;  // its text is not used
  explicit TextKey(const TextRequest& request);
};

// Orders kept requests and looks them up by a request, without copying its text.
struct TextKeyLess {
  using is_transparent = void;
  bool operator()(const TextKey& a, const TextKey& b) const { return Compare(a.shape, a.text, b.shape, b.text) < 0; }
  bool operator()(const TextKey& a, const TextRequest& b) const { return Compare(a.shape, a.text, b, b.text) < 0; }
  bool operator()(const TextRequest& a, const TextKey& b) const { return Compare(a, a.text, b.shape, b.text) < 0; }
  static int Compare(const TextRequest& a, std::string_view aText, const TextRequest& b, std::string_view bText);
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;

  virtual TextLines Layout(const TextRequest& request) = 0;
  // The laid-out text in the colour, `scale` pixels per canvas unit; colour glyphs keep their colours.
  virtual TextPicture Rasterise(const TextRequest& request, Color color, float scale) = 0;
  // Layouts made, not found kept.
  virtual uint64_t layouts() const = 0;
  // The request's picture is not wanted again soon (a text that changes every frame has moved on):
  // what was kept to draw it may serve the next text. Its lines stay known.
  virtual void LetGo(const TextRequest& request) { (void)request; }

  // The text laid out in its rectangle on the canvas (Text::scrolls lets it run on below).
  TextLayoutInfo Measure(const Text& text, const Rect& rect);

  static TextRequest RequestFor(const Text& text, const Rect& rect);
  // Where lines of that height go in the rectangle (y up): by the alignment when they fit, from the
  // top down when they are taller.
  static Rect Place(const Rect& rect, TextAlignment alignment, float height);
};

}  // namespace kribble
