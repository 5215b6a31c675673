// TextCache: texts drawn by the text layouter into GL textures at the window's scale, kept while they
// are in use.
#pragma once

#include <cstdint>
#include <string>
#include <map>
#include <utility>

#include "engine/ui/text_measure.hpp"
#include "engine/window/gl_functions.hpp"

namespace kribble {

struct TextImage {
  GLuint texture = 0;
  int width = 0;  // pixels
  int height = 0;
  uint64_t serial = 0;  // one per rasterisation: GL names are reused once freed, this is not
  // The columns [inkLeft, inkRight) hold every pixel that shows; none: both 0.
  int inkLeft = 0, inkRight = 0;
};

class TextCache {
 public:
  TextCache() = default;
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The text laid out for its rectangle and drawn in its colour at `scale` pixels per canvas unit.
  // Null when there is nothing to draw.
  const TextImage* Get(TextMeasure& layouter, const TextRequest& request, Color color, float scale, uint64_t frame);
  void Sweep(uint64_t frame);

  uint64_t rasterisations() const { return rasterisations_; }

 private:
  struct Entry {
    TextImage image;
    uint64_t lastUsed = 0;
  };
  // By the colour and scale drawn at, then by the request.
  std::map<std::pair<uint32_t, float>, std::map<TextKey, Entry, TextKeyLess>> entries_;
  uint64_t rasterisations_ = 0;
  uint64_t thisFrame_ = 0, lastFrame_ = 0;  // the last two frames that asked for texts
};

}  // namespace kribble
