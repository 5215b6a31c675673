// TextCache: texts rasterised by SDL2_ttf in white (tinted when drawn), kept while they are in use.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/gl_functions.hpp"

typedef struct _TTF_Font TTF_Font;

namespace kribble {

struct TextImage {
  GLuint texture = 0;
  int width = 0;  // pixels
  int height = 0;
  uint64_t serial = 0;  // one per rasterisation: GL names are reused once freed, this is not
};

class TextCache {
 public:
  TextCache() = default;
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Opens the regular and bold faces; a message when they are missing.
  Status Open(const std::string& regularPath, const std::string& boldPath);

  // The text laid out at a pixel size, wrapped at a width in pixels and aligned within its lines.
  // Null when there is nothing to draw.
  const TextImage* Get(std::string_view text, int pixelSize, bool bold, int wrapWidth, TextAlignment alignment,
                       uint64_t frame);
  void Sweep(uint64_t frame);

  uint64_t rasterisations() const { return rasterisations_; }

 private:
  struct Key {
    std::string text;
    int pixelSize;
    bool bold;
    int wrapWidth;
    int lineAlign;
  };
  struct KeyView {
    std::string_view text;
    int pixelSize;
    bool bold;
    int wrapWidth;
    int lineAlign;
  };
  struct Less {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      if (a.pixelSize != b.pixelSize) return a.pixelSize < b.pixelSize;
      if (a.bold != b.bold) return a.bold < b.bold;
      if (a.wrapWidth != b.wrapWidth) return a.wrapWidth < b.wrapWidth;
      if (a.lineAlign != b.lineAlign) return a.lineAlign < b.lineAlign;
      return std::string_view(a.text) < std::string_view(b.text);
    }
  };
  struct Entry {
    TextImage image;
    uint64_t lastUsed = 0;
  };

  TTF_Font* Font(int pixelSize, bool bold);
  TextImage Rasterise(const KeyView& key);

  std::string paths_[2];
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<Key, Entry, Less> entries_;
  uint64_t rasterisations_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace kribble
