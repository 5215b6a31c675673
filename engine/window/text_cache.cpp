#include "engine/window/text_cache.hpp"

#include <SDL_ttf.h>

#include <fstream>
#include <vector>

#include "engine/window/sdl_library.hpp"

namespace kribble {

namespace {
constexpr uint64_t kUnusedFrames = 120;
constexpr int kMaxPixelSize = 512;

int LineAlign(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Left:
    case TextAlignment::BottomLeft: return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlignment::TopRight:
    case TextAlignment::Right:
    case TextAlignment::BottomRight: return TTF_WRAPPED_ALIGN_RIGHT;
    default: return TTF_WRAPPED_ALIGN_CENTER;
  }
}
}  // namespace

TextCache::~TextCache() {
  for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.image.texture);
  for (auto& [key, font] : fonts_) Sdl().TTF_CloseFont(font);
  if (ttfStarted_) Sdl().TTF_Quit();
}

Status TextCache::Open(const std::string& regularPath, const std::string& boldPath) {
  for (const std::string* path : {&regularPath, &boldPath}) {
    if (!std::ifstream(*path)) return Error{"window: font missing: " + *path};
  }
  if (const std::string& error = Sdl().error; !error.empty()) return Error{"window: " + error};
  if (Sdl().TTF_Init() != 0) return Error{std::string("window: SDL_ttf: ") + Sdl().SDL_GetError()};
  ttfStarted_ = true;
  paths_[0] = regularPath;
  paths_[1] = boldPath;
  return Status::Ok();
}

TTF_Font* TextCache::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* font = Sdl().TTF_OpenFont(paths_[bold ? 1 : 0].c_str(), pixelSize);
  fonts_[key] = font;  // a failure is remembered too, so it is not retried every frame
  return font;
}

const TextImage* TextCache::Get(std::string_view text, int pixelSize, bool bold, int wrapWidth,
                                TextAlignment alignment, uint64_t frame) {
  if (!ttfStarted_ || text.empty() || pixelSize <= 0) return nullptr;
  if (pixelSize > kMaxPixelSize) pixelSize = kMaxPixelSize;
  KeyView view{text, pixelSize, bold, wrapWidth < 1 ? 1 : wrapWidth, LineAlign(alignment)};
  auto it = entries_.find(view);
  if (it == entries_.end()) {
    TextImage image = Rasterise(view);
    it = entries_.emplace(Key{std::string(text), view.pixelSize, bold, view.wrapWidth, view.lineAlign}, Entry{image, 0})
             .first;
  }
  it->second.lastUsed = frame;
  return it->second.image.texture ? &it->second.image : nullptr;
}

TextImage TextCache::Rasterise(const KeyView& key) {
  TextImage image;
  TTF_Font* font = Font(key.pixelSize, key.bold);
  if (!font) return image;
  ++rasterisations_;
  image.serial = rasterisations_;
  Sdl().TTF_SetFontWrappedAlign(font, key.lineAlign);
  std::string text(key.text);
  SDL_Surface* rendered =
      Sdl().TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(key.wrapWidth));
  if (!rendered) return image;
  SDL_Surface* rgba = Sdl().SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
  Sdl().SDL_FreeSurface(rendered);
  if (!rgba) return image;
  image.width = rgba->w;
  image.height = rgba->h;
  glGenTextures(1, &image.texture);
  glBindTexture(GL_TEXTURE_2D, image.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  Sdl().SDL_FreeSurface(rgba);
  return image;
}

void TextCache::Sweep(uint64_t frame) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame - it->second.lastUsed > kUnusedFrames) {
      glDeleteTextures(1, &it->second.image.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kribble
