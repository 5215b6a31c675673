#include "engine/gfx/texture.hpp"

#include <algorithm>
#include <cassert>

namespace kribble {

Texture::Texture(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

Texture::Texture(const Texture& other) : width_(other.width_), height_(other.height_) { *this = other; }

Texture& Texture::operator=(const Texture& other) {
  if (this == &other) return *this;
  DecodeIfDeferred();
  deferred_.reset();
  width_ = other.width_;
  height_ = other.height_;
  pixels_ = other.pixels();
  filter_ = other.filter_;
  wrap_ = other.wrap_;
  version_ = other.version_;
  name_ = other.name_;
  changes_.fetch_add(1, std::memory_order_relaxed);
  return *this;
}

Texture::Texture(PictureSize size, std::function<Result<DecodedImage>()> decode)
    : deferred_(std::make_shared<DeferredDecode>()), width_(std::max(size.width, 0)), height_(std::max(size.height, 0)) {
  deferred_->decode = std::move(decode);
}

std::shared_ptr<Texture> Texture::Deferred(PictureSize size, std::function<Result<DecodedImage>()> decode) {
  return std::shared_ptr<Texture>(new Texture(size, std::move(decode)));
}

void Texture::SetDecodeFailureReporter(std::function<void(const std::string&)> report) {
  if (!deferred_) return;
  std::lock_guard lock(deferred_->reportLock);
  deferred_->report = std::move(report);
}

const std::string& Texture::decodeError() const {
  static const std::string kNone;
  DecodeIfDeferred();
  return deferred_ ? deferred_->error : kNone;
}

void Texture::RunDeferredDecode() {
  auto decode = std::move(deferred_->decode);
  Result<DecodedImage> image = decode ? decode() : Result<DecodedImage>(Error{"nothing to decode"});
  if (image && image->width == width_ && image->height == height_) {
    pixels_ = std::move(image->rgba);
    return;
  }
  deferred_->error = image ? "the picture is " + std::to_string(image->width) + " x " +
                                 std::to_string(image->height) + ", its header said " + std::to_string(width_) +
                                 " x " + std::to_string(height_)
                           : image.error();
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
  std::function<void(const std::string&)> report;
  {
    std::lock_guard lock(deferred_->reportLock);
    report = deferred_->report;
  }
  if (report) report("the picture " + name_ + " cannot be decoded: " + deferred_->error);
}

Color32 Texture::GetPixel(int x, int y) const {
  DecodeIfDeferred();
  if (width_ == 0 || height_ == 0) return {};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  size_t row = static_cast<size_t>(height_ - 1 - y);
  const uint8_t* p = &pixels_[(row * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, Color32 color) {
  DecodeIfDeferred();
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
  DecodeIfDeferred();
  assert(rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4 && "pixel buffer size");
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  MarkChanged();
}

void Texture::WritePixels(std::span<const uint8_t> rgba) {
  DecodeIfDeferred();
  assert(rgba.size() == pixels_.size() && "pixel buffer size");
  std::copy(rgba.begin(), rgba.end(), pixels_.begin());
  MarkChanged();
}

void Texture::Fill(Color32 color) {
  DecodeIfDeferred();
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
