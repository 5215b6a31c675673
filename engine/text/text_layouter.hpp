// TextLayouter: the text layout over Pango (HarfBuzz shaping, FriBidi, fontconfig fallback, cairo
// drawing). Built as a library of its own that kribble opens when it first needs a text laid out, so
// that a start which lays out no text loads none of the many libraries Pango brings.
#pragma once

#include <memory>

#include "engine/ui/text_measure.hpp"

namespace kribble {

// The Latin face; other scripts fall back to what fontconfig finds for them.
inline constexpr const char* kTextFamily = "DejaVu Sans";

class TextLayouter final : public TextMeasure {
 public:
  TextLayouter();
  ~TextLayouter() override;
  TextLayouter(const TextLayouter&) = delete;
  TextLayouter& operator=(const TextLayouter&) = delete;

  // Fontconfig's first look-up and the fallback fonts' loading take tens of milliseconds: this does
  // them on a thread of its own, a piece at a time, so that the first texts wait for little of it.
  static void WarmUpAside();
  // Ends it before the process's end: the libraries' exit handlers free what it would still use.
  static void StopWarmUp();

  TextLines Layout(const TextRequest& request) override;
  TextPicture Rasterise(const TextRequest& request, Color color, float scale) override;
  uint64_t layouts() const override;
  void LetGo(const TextRequest& request) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kribble

// The library's entry points, found by name when it is opened.
extern "C" {
__attribute__((visibility("default"))) kribble::TextMeasure* kribble_text_make_layouter();
__attribute__((visibility("default"))) void kribble_text_warm_up_aside();
__attribute__((visibility("default"))) void kribble_text_stop_warm_up();
}
