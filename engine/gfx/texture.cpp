#include "engine/gfx/texture.hpp"

#include <algorithm>
#include <cassert>

namespace kribble {

Texture::Texture(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

Color32 Texture::GetPixel(int x, int y) const {
  if (width_ == 0 || height_ == 0) return {};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  size_t row = static_cast<size_t>(height_ - 1 - y);
  const uint8_t* p = &pixels_[(row * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  size_t row = static_cast<size_t>(height_ - 1 - y);
  uint8_t* p = &pixels_[(row * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  p[0] = color.r;
  p[1] = color.g;
  p[2] = color.b;
  p[3] = color.a;
  MarkChanged();
}

void Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  assert(rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4 && "pixel buffer size");
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  MarkChanged();
}

void Texture::WritePixels(std::span<const uint8_t> rgba) {
  assert(rgba.size() == pixels_.size() && "pixel buffer size");
  std::copy(rgba.begin(), rgba.end(), pixels_.begin());
  MarkChanged();
}

void Texture::Fill(Color32 color) {
  for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
    pixels_[i] = color.r;
    pixels_[i + 1] = color.g;
    pixels_[i + 2] = color.b;
    pixels_[i + 3] = color.a;
  }
  MarkChanged();
}

void Texture::SetFilter(FilterMode filter) {
  if (filter_ == filter) return;
  filter_ = filter;
  MarkChanged();
}

void Texture::SetWrap(WrapMode wrap) {
  if (wrap_ == wrap) return;
  wrap_ = wrap;
  MarkChanged();
}

}  // namespace kribble
