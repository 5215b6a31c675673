#include "engine/ui/text_measure.hpp"

#include <cmath>

namespace kribble {

TextRequest TextMeasure::RequestFor(const Text& text, const Rect& rect) {
  return {text.text(), text.fontSize, text.bold, text.alignment, text.maxLines, rect.width, rect.height, text.scrolls};
}

Rect TextMeasure::Place(const Rect& rect, TextAlignment alignment, float height) {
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

std::string TextMeasure::KeyOf(const TextRequest& r) {
  std::string key = std::to_string(r.fontSize) + '|' + (r.bold ? 'b' : 'r') + '|' +
                    std::to_string(static_cast<int>(r.alignment)) + '|' + std::to_string(r.maxLines) + '|' +
                    std::to_string(std::lround(r.width * 16)) + '|' + std::to_string(std::lround(r.height * 16)) +
                    '|' + (r.scrolls ? 's' : 'c') + '|';
  key.append(r.text.substr(0, kMaxLaidOutBytes + 4));
  return key;
}

TextLayoutInfo TextMeasure::Measure(const Text& text, const Rect& rect) {
  TextLayoutInfo info;
  const TextLines lines = Layout(RequestFor(text, rect));
  info.placed = Place(rect, text.alignment, lines.height);
  if (lines.ink.width > 0 && lines.ink.height > 0) {
    const float top = info.placed.y + info.placed.height;
    info.ink = {info.placed.x + lines.ink.x, top - lines.ink.y - lines.ink.height, lines.ink.width, lines.ink.height};
  }
  info.lines = lines.lines;
  info.truncated = lines.truncated;
  info.missingGlyphs = lines.missingGlyphs;
  info.rightToLeft = lines.rightToLeft;
  return info;
}

}  // namespace kribble
