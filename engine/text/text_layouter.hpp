// TextLayouter: texts laid out by Pango (shaping, bidirectional order, Unicode line breaking, ellipsis,
// font fallback through fontconfig) in canvas units, the same with a window or without, and drawn
// into pictures at any scale. Layouts are kept while they are asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/color.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_measure.hpp"

namespace kribble {

// The Latin face; other scripts fall back to what fontconfig finds for them.
inline constexpr const char* kTextFamily = "DejaVu Sans";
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
  bool truncated = false;
  int missingGlyphs = 0;
  bool rightToLeft = false;
};

struct TextPicture {
  int width = 0, height = 0;  // pixels
  std::vector<uint8_t> rgba;  // rows from the top, not premultiplied
};

class TextLayouter final : public TextMeasure {
 public:
  TextLayouter();
  ~TextLayouter() override;
  TextLayouter(const TextLayouter&) = delete;
  TextLayouter& operator=(const TextLayouter&) = delete;

  // Fontconfig's first look-up and the fallback fonts' loading take tens of milliseconds: this starts
  // them on a thread of their own, so that the first texts do not wait for all of them.
  static void WarmUpAside();
  // Ends it before the process's end: the libraries' exit handlers free what it would still use.
  static void StopWarmUp();

  TextLines Layout(const TextRequest& request);
  // The laid-out text in the colour, `scale` pixels per canvas unit; colour glyphs keep their colours.
  TextPicture Rasterise(const TextRequest& request, Color color, float scale);
  TextLayoutInfo Measure(const Text& text, const Rect& rect) override;

  static TextRequest RequestFor(const Text& text, const Rect& rect);
  // Where lines of that height go in the rectangle (y up): by the alignment when they fit, from the
  // top down when a scrolling text is longer.
  static Rect Place(const Rect& rect, TextAlignment alignment, float height);
  // What tells requests apart (the text only as far as it is laid out).
  static std::string KeyOf(const TextRequest& request);
  // Layouts made, not found kept.
  uint64_t layouts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kribble
