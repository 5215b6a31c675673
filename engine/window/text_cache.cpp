/*
 * Keeps texts as GL textures, grouped by colour and scale and then by request, so that a text is
 * rasterised only when no entry matches. Get marks the entry it returns with the frame number, and
 * both the reuse of textures in Get and the deletion in Sweep go by that mark. The GL context must
 * be current for all of it, destruction included.
 */
#include "engine/window/text_cache.hpp"

#include <algorithm>
#include <cmath>

namespace kribble {

namespace {
// An entry last used in frame 10 survives a sweep at frame 130 and goes at 131.
constexpr uint64_t kUnusedFrames = 120;

// Each row is searched only where it could widen the range: once ink spans columns 5 to 9 (left 5,
// right 10), later rows look at 0 to 4 and from the right edge down to 10. A fully clear picture
// leaves the image's ink fields as they were.
void FindInk(const TextPicture& picture, TextImage& image) {
  int left = picture.width, right = 0;
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 4;
    for (int x = 0; x < left; ++x) {
      if (row[x * 4 + 3] != 0) {
        left = x;
        break;
      }
    }
    for (int x = picture.width - 1; x >= std::max(left, right); --x) {
      if (row[x * 4 + 3] != 0) {
        right = x + 1;
        break;
      }
    }
  }
  if (right > left) {
    image.inkLeft = left;
    image.inkRight = right;
  }
}

}  // namespace

TextCache::~TextCache() {
  for (auto& [drawn, kept] : entries_) {
    for (auto& [key, entry] : kept) glDeleteTextures(1, &entry.image.texture);
  }
}

const TextImage* TextCache::Get(TextMeasure& layouter, const TextRequest& request, Color color, float scale,
                                uint64_t frame) {
  // Written as a negation, the scale test turns away NaN too.
  if (request.text.empty() || request.fontSize <= 0 || !(scale > 0)) return nullptr;
  // Alpha is not in the key, so colours differing only in alpha share an entry.
  const uint32_t rgb = static_cast<uint32_t>(std::lround(color.r * 255)) << 16 |
                      static_cast<uint32_t>(std::lround(color.g * 255)) << 8 | static_cast<uint32_t>(std::lround(color.b * 255));
  // With calls in frames 7 and 9 only, lastFrame_ is 7 during frame 9: textures used in 7 stay
  // untouched, older ones may be reused.
  if (frame != thisFrame_) {
    lastFrame_ = thisFrame_;
    thisFrame_ = frame;
  }
  auto& kept = entries_[{rgb, scale}];
  auto it = kept.find(request);
  if (it == kept.end()) {
    TextImage image;
    TextPicture picture = layouter.Rasterise(request, color, scale);
    if (picture.width > 0 && picture.height > 0) {
      ++rasterisations_;
      image.serial = rasterisations_;
      image.width = picture.width;
      image.height = picture.height;
      FindInk(picture, image);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // A text that changes every frame (a percentage) leaves a picture of the same size behind each
      // time: its texture, shown by none of the last two frames that laid texts out, takes the new
      // pixels instead of a new one being made.
      auto spent = std::find_if(kept.begin(), kept.end(), [&](const auto& e) {
        return e.second.lastUsed < lastFrame_ && e.second.image.texture &&
               e.second.image.width == picture.width && e.second.image.height == picture.height;
      });
      if (spent != kept.end()) {
        image.texture = spent->second.image.texture;
        // Every column outside a picture's ink is clear, in the texture as in the picture: only the
        // columns either picture inks take new pixels.
        int from = picture.width, to = 0;
        // Old ink in 10 to 39 and new ink in 20 to 54 upload 10 to 54, which also wipes the old
        // columns 10 to 19.
        for (const TextImage* inked : {&spent->second.image, &image}) {
          if (inked->inkRight <= inked->inkLeft) continue;
          from = std::min(from, inked->inkLeft);
          to = std::max(to, inked->inkRight);
        }
        // Its layout may serve the next text.
        TextRequest gone = spent->first.shape;
        gone.text = spent->first.text;
        layouter.LetGo(gone);
        // Erasing drops the entry but not its GL texture, which the new image now owns.
        kept.erase(spent);
        glBindTexture(GL_TEXTURE_2D, image.texture);
        if (to > from) {
          glPixelStorei(GL_UNPACK_ROW_LENGTH, picture.width);
          glPixelStorei(GL_UNPACK_SKIP_PIXELS, from);
          glTexSubImage2D(GL_TEXTURE_2D, 0, from, 0, to - from, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                          picture.rgba.data());
          // Unpack settings belong to the context and would skew later uploads if left set.
          glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
          glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        }
      } else {
        glGenTextures(1, &image.texture);
        glBindTexture(GL_TEXTURE_2D, image.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.rgba.data());
      }
    }
    // An empty picture is stored too, with texture 0, so it is not rasterised again on each call.
    it = kept.emplace(TextKey(request), Entry{image, 0}).first;
  }
  it->second.lastUsed = frame;
  return it->second.image.texture ? &it->second.image : nullptr;
}

void TextCache::Sweep(uint64_t frame) {
  for (auto group = entries_.begin(); group != entries_.end();) {
    auto& kept = group->second;
    for (auto it = kept.begin(); it != kept.end();) {
      // The subtraction is unsigned: a frame number below lastUsed would wrap and delete the
      // entry.
      if (frame - it->second.lastUsed > kUnusedFrames) {
        glDeleteTextures(1, &it->second.image.texture);
        it = kept.erase(it);
      } else {
        ++it;
      }
    }
    group = kept.empty() ? entries_.erase(group) : std::next(group);
  }
}

}  // namespace kribble
