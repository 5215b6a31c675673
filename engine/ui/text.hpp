// Text: a UI text with colour, size and alignment, wrapped inside its layout rectangle.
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
  // Changes with the text, so a renderer can keep what it rasterised.
  uint64_t version() const { return version_; }

 private:
  std::string text_;
  uint64_t version_ = 0;
};

}  // namespace kribble
