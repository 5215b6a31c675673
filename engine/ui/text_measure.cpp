#include "engine/ui/text_measure.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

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
  // The fields' bytes as they are: every frame looks texts up by this, and numbers printed as text
  // cost more than the lookup. The width and height count in sixteenths, as the layout tells no finer.
  struct Fields {
    int32_t fontSize, alignment, maxLines;
    int64_t width, height;
    uint8_t bold, scrolls;
  } fields;
  std::memset(&fields, 0, sizeof fields);  // padding included, so that equal requests give equal bytes
  fields.fontSize = r.fontSize;
  fields.alignment = static_cast<int32_t>(r.alignment);
  fields.maxLines = r.maxLines;
  fields.width = std::lround(r.width * 16);
  fields.height = std::lround(r.height * 16);
  fields.bold = r.bold;
  fields.scrolls = r.scrolls;
  const std::string_view text = r.text.substr(0, kMaxLaidOutBytes + 4);
  std::string key;
  key.reserve(sizeof fields + text.size());
  key.append(reinterpret_cast<const char*>(&fields), sizeof fields);
  key.append(text);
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
