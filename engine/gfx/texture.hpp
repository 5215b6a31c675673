// Texture: an RGBA8 picture with its sampling settings; pictures, skins and video frames are textures.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

  // The thread that draws does not decode a deferred picture itself: it takes the decode and runs it
  // on another thread, which leaves the outcome with the texture; AcceptDecoded, on the texture's own
  // thread, applies it then (the version changes), and WaitForDecoded waits for a decode that is out
  // and applies it. Empty when there is nothing to decode or the decode is already out. Using the
  // pixels meanwhile decodes them on the calling thread, and the outcome that comes later is dropped.
  std::function<void()> TakeDeferredDecode();
  void AcceptDecoded();
  void WaitForDecoded();
  // False while a deferred picture's decode taken by TakeDeferredDecode is out.
  bool pixelsReady() const { return !deferred_ || deferred_->state.load() != DeferredState::Out; }
  // False for a deferred picture not decoded yet (or let go of); reading its pixels decodes it.
  bool pixelsDecoded() const { return !deferred_ || deferred_->state.load() == DeferredState::Decoded; }
  // A deferred picture whose pixels are only needed for the renderer's upload: once uploaded, the
  // texture lets go of its own copy (LetGoOfPixels), and a later use decodes it again.
  void SetPixelsDroppedOnceUploaded() { dropOnceUploaded_ = true; }
  // The same for a texture holding its pixels now: decodeAgain brings them back when they are used
  // after they were let go of (a picture file read again).
  void SetPixelsDroppedOnceUploaded(std::function<Result<DecodedImage>()> decodeAgain);
  bool pixelsDroppedOnceUploaded() const { return dropOnceUploaded_ && deferred_; }
  // True when the pixels were let go of (and are decoded again when next used).
  bool LetGoOfPixels();
  bool pixelsLetGo() const { return letGoOpaque_ >= 0 && !pixelsDecoded(); }
  // While the pixels are let go of: whether every one of them was opaque.
  std::optional<bool> opaqueWhileLetGo() const {
    return pixelsLetGo() ? std::optional<bool>(letGoOpaque_ == 1) : std::nullopt;
  }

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

  // Whether anybody sees the texture, so that what renders into it (a video) may rest while nobody
  // does: false once the window's renderer left it out of or culled it in its latest recording, true
  // where no renderer watches it (headless, a capture's) or its renderer is gone. On the thread
  // that draws.
  bool shown() const {
    std::shared_ptr<const uint64_t> recording = watcher_.lock();
    return !recording || shownIn_ == *recording;
  }
  // For that renderer: `recording` counts its recordings; a texture drawn in the current one is shown.
  void MarkRecorded(const std::shared_ptr<const uint64_t>& recording, bool drawn) {
    if (watcherId_ != recording.get() || watcher_.expired()) {
      watcher_ = recording;
      watcherId_ = recording.get();
      shownIn_ = 0;
    }
    if (drawn) shownIn_ = *recording;
  }

 protected:
  // A texture of this size whose pixels come from decode when first used.
  Texture(PictureSize size, std::function<Result<DecodedImage>()> decode);

 private:
  enum class DeferredState { Waiting, Out, Decoded };
  struct DeferredDecode {
    std::atomic<DeferredState> state{DeferredState::Waiting};
    std::mutex lock;  // the decode and its outcome; the pixels while they are decoded here
    std::function<Result<DecodedImage>()> decode;
    std::optional<Result<DecodedImage>> outcome;  // of a decode taken out, until applied
    std::condition_variable ran;
    std::function<void(const std::string&)> report;
    std::string error;
  };
  void DecodeIfDeferred() const {
    if (deferred_ && deferred_->state.load() != DeferredState::Decoded) const_cast<Texture*>(this)->RunDeferredDecode();
  }
  void RunDeferredDecode();
  // With the lock held; what tells the failure, if it failed, to be called once the lock is let go.
  std::function<void()> Apply(Result<DecodedImage> image);

  std::shared_ptr<DeferredDecode> deferred_;
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  FilterMode filter_ = FilterMode::Bilinear;
  WrapMode wrap_ = WrapMode::Repeat;
  uint64_t version_ = 1;
  std::string name_;
  bool dropOnceUploaded_ = false;
  int letGoOpaque_ = -1;  // -1: not let go of
  std::weak_ptr<const uint64_t> watcher_;  // the recordings of the renderer that watches it
  const uint64_t* watcherId_ = nullptr;
  uint64_t shownIn_ = 0;  // the recording that drew it last
  inline static std::atomic<uint64_t> changes_{0};
};

}  // namespace kribble
