// Text: a UI text with colour, size and alignment, wrapped inside its layout rectangle. Left means the
// paragraph's start (the right of a right-to-left one), Right its end.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/color.hpp"

namespace kribble {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text final : public ComponentOf<Text, Component> {
 public:
  static constexpr const char* kTypeName = "Text";

  const std::string& text() const { return text_; }
  void SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    ++version_;
  }
  Color color = Color::Black();
  int fontSize = 40;
  TextAlignment alignment = TextAlignment::Center;
  bool bold = false;
  // At most this many lines, the last cut with an ellipsis; 0: as many as the rectangle holds.
  int maxLines = 0;
  // Runs on below its rectangle instead of being cut, for the scroll view it sits in to reach.
  bool scrolls = false;
  // Changes with the text, so a renderer can keep what it rasterised.
  uint64_t version() const { return version_; }

 private:
  std::string text_;
  uint64_t version_ = 0;
};

}  // namespace kribble
