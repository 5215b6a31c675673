// TextService: the engine's TextMeasure. It opens the text layout library (engine/text) when a text
// is first laid out, or beforehand on a thread of its own for a window, so that a run that lays out
// nothing loads none of it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/ui/text_measure.hpp"

namespace kribble {

class TextService final : public TextMeasure {
 public:
  TextService() = default;
  ~TextService() override;

  // Opens the library and starts fontconfig's first look-up on a thread, beside the other start-up
  // work; the first text waits only for what it needs. The thread runs first, when given, what the
  // load waits for (libraries that are needed sooner and take the loader's lock).
  void LoadAside(std::function<void()> first = nullptr);

  TextLines Layout(const TextRequest& request) override;
  TextPicture Rasterise(const TextRequest& request, Color color, float scale) override;
  uint64_t layouts() const override;
  void LetGo(const TextRequest& request) override;
  // Why no text can be laid out; empty when they can (or before the first try).
  std::string error();

 private:
  TextMeasure* Get();

  std::once_flag once_;
  std::unique_ptr<TextMeasure> impl_;
  std::string error_;
  std::jthread loading_;
};

// A layouter of the text layout library, opened once for the process; null, with the reason, when it
// cannot be opened.
std::unique_ptr<TextMeasure> MakeTextLayouter(std::string& error);

}  // namespace kribble
