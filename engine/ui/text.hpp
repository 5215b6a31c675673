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

  // What it shows and how; each setter marks the frame changed.
  const std::string& text() const { return text_; }
  void SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    ++version_;
    MarkPictureChanged();
  }
  Color color() const { return color_; }
  int fontSize() const { return fontSize_; }
  TextAlignment alignment() const { return alignment_; }
  bool bold() const { return bold_; }
  // At most this many lines, the last cut with an ellipsis; 0: as many as the rectangle holds.
  int maxLines() const { return maxLines_; }
  // Runs on below its rectangle instead of being cut, for the scroll view it sits in to reach.
  bool scrolls() const { return scrolls_; }
  void SetColor(Color color) { Set(color_, color); }
  void SetFontSize(int size) { Set(fontSize_, size); }
  void SetAlignment(TextAlignment alignment) { Set(alignment_, alignment); }
  void SetBold(bool bold) { Set(bold_, bold); }
  void SetMaxLines(int lines) { Set(maxLines_, lines); }
  void SetScrolls(bool scrolls) { Set(scrolls_, scrolls); }
  // Changes with the text, so a renderer can keep what it rasterised.
  uint64_t version() const { return version_; }

 private:
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    MarkPictureChanged();
  }

  std::string text_;
  uint64_t version_ = 0;
  Color color_ = Color::Black();
  int fontSize_ = 40;
  TextAlignment alignment_ = TextAlignment::Center;
  bool bold_ = false;
  int maxLines_ = 0;
  bool scrolls_ = false;
};

}  // namespace kribble
