// Fuzz target: reading a content file never crashes; it yields a content or one line naming the problem.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scene/content.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Relative pictures resolve against the project's assets, so seeds can be whole, valid contents.
  auto content = kribble::ReadContent(text, KRIBBLE_SOURCE_DIR "/assets/fuzz.toml",
                                      [] { return std::string("http://127.0.0.1:9"); });
  if (content) {
    // What the scene relies on once a content is accepted.
    for (const auto& mode : content->modes) {
      if (mode.ModDataStrings.size() < kribble::kModeStringsNeeded ||
          mode.pictures.size() != mode.AllModeSprites.size() || mode.AllModeSprites.size() < kribble::kModeSpritesNeeded)
        std::abort();
    }
    if (content->controller.skins.size() != size_t(content->controller.skinCount)) std::abort();
  } else {
    const std::string& error = content.error();
    const bool control = std::any_of(error.begin(), error.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (error.empty() || control) {
      std::fprintf(stderr, "not one line: [%s]\n", error.c_str());
      std::abort();
    }
  }
  return 0;
}
