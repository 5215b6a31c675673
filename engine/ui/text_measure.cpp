/*
 * Turns a Text and its rectangle into a request, has Layout lay it out, and converts the result to
 * canvas coordinates. Kept requests are ordered by TextKeyLess, whose Compare must cut texts and
 * round sizes alike for stored keys and for look-ups.
 */
#include "engine/ui/text_measure.hpp"

#include <cmath>

namespace kribble {

TextRequest TextMeasure::RequestFor(const Text& text, const Rect& rect) {
  return {text.text(), text.fontSize(), text.bold(), text.alignment(), text.maxLines(), rect.width, rect.height, text.scrolls()};
}

Rect TextMeasure::Place(const Rect& rect, TextAlignment alignment, float height) {
  // Keeps the top edge and lets the excess hang below: lines of 80 in a rectangle at y 100 with
  // height 50 start at y 70, their top still at 150.
  if (height > rect.height) return {rect.x, rect.y + rect.height - height, rect.width, height};
  float y = rect.y + (rect.height - height) * 0.5f;
  switch (alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Top:
    case TextAlignment::TopRight: y = rect.y + rect.height - height; break;
    case TextAlignment::BottomLeft:
    case TextAlignment::Bottom:
    case TextAlignment::BottomRight: y = rect.y; break;
    default: break;
  }
  return {rect.x, y, rect.width, height};
}

// Uses the same cut as Compare, so a key equals the request it was made from. The view in shape is
// cleared because the key may outlive the text it points to.
TextKey::TextKey(const TextRequest& request) : text(request.text.substr(0, kMaxLaidOutBytes + 4)), shape(request) {
  shape.text = {};
}

int TextKeyLess::Compare(const TextRequest& a, std::string_view aText, const TextRequest& b, std::string_view bText) {
  auto order = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
  if (int c = order(a.fontSize, b.fontSize)) return c;
  if (int c = order(a.bold, b.bold)) return c;
  if (int c = order(static_cast<int>(a.alignment), static_cast<int>(b.alignment))) return c;
  if (int c = order(a.maxLines, b.maxLines)) return c;
  // Sizes count in sixteenths of a unit: 100.01 and 100 both round to 1600 and share a key, 100.05
  // gives 1601 and does not.
  if (int c = order(std::lround(a.width * 16), std::lround(b.width * 16))) return c;
  if (int c = order(std::lround(a.height * 16), std::lround(b.height * 16))) return c;
  if (int c = order(a.scrolls, b.scrolls)) return c;
  return aText.substr(0, kMaxLaidOutBytes + 4).compare(bText.substr(0, kMaxLaidOutBytes + 4));
}

TextLayoutInfo TextMeasure::Measure(const Text& text, const Rect& rect) {
  TextLayoutInfo info;
  const TextLines lines = Layout(RequestFor(text, rect));
  info.placed = Place(rect, text.alignment(), lines.height);
  if (lines.ink.width > 0 && lines.ink.height > 0) {
    const float top = info.placed.y + info.placed.height;
    // Flips y: with the box's top at 500, ink starting 10 down and 30 high has its lower edge at
    // 460.
    info.ink = {info.placed.x + lines.ink.x, top - lines.ink.y - lines.ink.height, lines.ink.width, lines.ink.height};
  }
  info.lines = lines.lines;
  info.truncated = lines.truncated;
  info.missingGlyphs = lines.missingGlyphs;
  info.rightToLeft = lines.rightToLeft;
  return info;
}

}  // namespace kribble
