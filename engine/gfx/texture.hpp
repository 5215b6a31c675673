// Texture: an RGBA8 picture with its sampling settings; pictures, skins and video frames are textures.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/core/result.hpp"
#include "engine/gfx/decoded_image.hpp"

namespace kribble {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color32&) const = default;
};

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
 public:
  Texture(int width, int height);
  virtual ~Texture() = default;
  // A copy of a deferred texture decodes it first and holds the pixels itself.
  Texture(const Texture& other);
  Texture& operator=(const Texture& other);

  // A picture of a size already known (from its header) whose pixels are decoded on first use, by
  // whichever thread uses them first. When that decode fails the picture stays fully transparent at
  // its size, decodeError() says why and the reporter set by SetDecodeFailureReporter is told.
  static std::shared_ptr<Texture> Deferred(PictureSize size, std::function<Result<DecodedImage>()> decode);
  // Whom a failed deferred decode is told, in one line naming the texture; none: nobody.
  void SetDecodeFailureReporter(std::function<void(const std::string&)> report);
  // Empty unless a deferred decode failed; asking decodes first.
  const std::string& decodeError() const;

  int width() const { return width_; }
  int height() const { return height_; }
  // Rows from the top, four bytes a pixel.
  const std::vector<uint8_t>& pixels() const {
    DecodeIfDeferred();
    return pixels_;
  }
  // Pixel at x from the left, y counted upward from the bottom row.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 color);
  // Replaces size and pixels (rows from the top).
  void SetPixels(int width, int height, std::vector<uint8_t> rgba);
  // Overwrites every pixel from a buffer of the same size, keeping the texture's own storage.
  void WritePixels(std::span<const uint8_t> rgba);
  // Sets every pixel to one colour.
  void Fill(Color32 color);

  FilterMode filter() const { return filter_; }
  void SetFilter(FilterMode filter);
  WrapMode wrap() const { return wrap_; }
  void SetWrap(WrapMode wrap);

  // Decodes PNG or JPEG bytes, replacing size and pixels; on failure the texture is left as it was.
  Status Decode(std::span<const uint8_t> bytes);
  // The texture as a PNG file.
  Result<std::vector<uint8_t>> EncodePng() const;

  // Changes with every change of pixels or settings, so a renderer uploads only what changed.
  uint64_t version() const { return version_; }
  void MarkChanged() {
    ++version_;
    changes_.fetch_add(1, std::memory_order_relaxed);
  }
  // Changes with every change of any texture: textures belong to no one engine, and a window that
  // sees it stand still knows that no picture it shows has changed.
  static uint64_t changeCount() { return changes_.load(std::memory_order_relaxed); }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 protected:
  // A texture of this size whose pixels come from decode when first used.
  Texture(PictureSize size, std::function<Result<DecodedImage>()> decode);

 private:
  struct DeferredDecode {
    std::once_flag once;
    std::function<Result<DecodedImage>()> decode;
    std::mutex reportLock;
    std::function<void(const std::string&)> report;
    std::string error;
  };
  void DecodeIfDeferred() const {
    if (deferred_) std::call_once(deferred_->once, [this] { const_cast<Texture*>(this)->RunDeferredDecode(); });
  }
  void RunDeferredDecode();

  std::shared_ptr<DeferredDecode> deferred_;
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  FilterMode filter_ = FilterMode::Bilinear;
  WrapMode wrap_ = WrapMode::Repeat;
  uint64_t version_ = 1;
  std::string name_;
  inline static std::atomic<uint64_t> changes_{0};
};

}  // namespace kribble
