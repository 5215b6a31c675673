// TextMeasure: how a text comes out in its rectangle, for whatever needs to know without drawing it
// (scroll views, the driver). The engine's service of this type lays texts out as the window draws them.
#pragma once

#include "engine/ui/layout_rect.hpp"

namespace kribble {

class Text;

struct TextLayoutInfo {
  Rect placed;  // the rectangle the laid-out lines take, on the canvas
  Rect ink;     // the drawn glyphs' extent, on the canvas; empty when nothing is drawn
  int lines = 0;
  bool truncated = false;  // an ellipsis cut it
  int missingGlyphs = 0;   // code points drawn as the missing-glyph box
  bool rightToLeft = false;
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // The text laid out in its rectangle on the canvas (Text::scrolls lets it run on below).
  virtual TextLayoutInfo Measure(const Text& text, const Rect& rect) = 0;
};

}  // namespace kribble
