/*
 * Holds a picture's RGBA pixels, which may be made late: a deferred texture knows its size at once
 * and decodes on first use. Its shared DeferredDecode record moves between Waiting, Out and
 * Decoded. Pixel access decodes on the calling thread; a drawing thread can instead take the
 * decode, have it run elsewhere and apply the outcome with AcceptDecoded. Both ways end in Apply,
 * under the record's lock. LetGoOfPixels sends a Decoded texture back to Waiting, and the kept
 * decode function brings the pixels back.
 */
#include "engine/gfx/texture.hpp"

#include <algorithm>
#include <cassert>
#include <exception>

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
  std::lock_guard lock(deferred_->lock);
  deferred_->report = std::move(report);
}

const std::string& Texture::decodeError() const {
  static const std::string kNone;
  DecodeIfDeferred();
  return deferred_ ? deferred_->error : kNone;
}

void Texture::RunDeferredDecode() {
  std::function<void()> report;
  {
    std::lock_guard lock(deferred_->lock);
    // Another thread may have decoded while this one waited for the lock; decoding again would
    // replace pixels that thread may already be reading.
    if (deferred_->state.load() == DeferredState::Decoded) return;
    // The decode is kept: pixels let go of are decoded again from it.
    report = Apply(deferred_->decode ? deferred_->decode() : Result<DecodedImage>(Error{"nothing to decode"}));
  }
  // Called after the lock is released, because the mutex is not recursive and a reporter may call
  // back into this texture.
  if (report) report();
}

std::function<void()> Texture::TakeDeferredDecode() {
  if (!deferred_) return {};
  std::lock_guard lock(deferred_->lock);
  if (deferred_->state.load() != DeferredState::Waiting || !deferred_->decode) return {};
  deferred_->state = DeferredState::Out;
  // The function owns the shared record and a copy of the decode, not the texture, so it may
  // outlive the texture. The decode runs without the lock, which leaves the record free for a
  // thread that needs the pixels now.
  return [state = deferred_, decode = deferred_->decode] {
    Result<DecodedImage> image(Error{"the decode failed"});
    try {
      image = decode();
    } catch (const std::exception& e) {
      image = Result<DecodedImage>(Error{std::string("the decode failed: ") + e.what()});
    } catch (...) {
      // A decode that threw must still be answered: a capture may wait for it.
    }
    std::lock_guard held(state->lock);
    state->outcome.emplace(std::move(image));
    state->ran.notify_all();
  };
}

void Texture::AcceptDecoded() {
  if (!deferred_) return;
  std::function<void()> report;
  {
    std::lock_guard lock(deferred_->lock);
    if (deferred_->state.load() != DeferredState::Out || !deferred_->outcome) {
      if (deferred_->state.load() != DeferredState::Out) deferred_->outcome.reset();
      return;
    }
    report = Apply(std::move(*deferred_->outcome));
    deferred_->outcome.reset();
  }
  MarkChanged();
  if (report) report();
}

void Texture::WaitForDecoded() {
  if (!deferred_) return;
  {
    std::unique_lock lock(deferred_->lock);
    // Waits as long as the state is Out with no outcome, so the function from TakeDeferredDecode
    // must really be run. With nothing out it returns at once.
    deferred_->ran.wait(lock, [this] { return deferred_->state.load() != DeferredState::Out || deferred_->outcome; });
  }
  AcceptDecoded();
}

void Texture::SetPixelsDroppedOnceUploaded(std::function<Result<DecodedImage>()> decodeAgain) {
  // Pending pixels have to be decoded before the old record is replaced. The new record has no
  // reporter, so SetDecodeFailureReporter belongs after this call.
  DecodeIfDeferred();
  deferred_ = std::make_shared<DeferredDecode>();
  deferred_->decode = std::move(decodeAgain);
  deferred_->state = DeferredState::Decoded;
  dropOnceUploaded_ = true;
}

bool Texture::LetGoOfPixels() {
  if (!pixelsDroppedOnceUploaded()) return false;
  std::lock_guard lock(deferred_->lock);
  // A failed picture keeps its transparent pixels; letting go of them would only repeat the failed
  // decode and its report.
  if (deferred_->state.load() != DeferredState::Decoded || !deferred_->error.empty()) return false;
  bool opaque = !pixels_.empty();
  // Alpha is the fourth byte of each pixel. This has to be noted before the swap below, which
  // frees the storage that clear() would keep.
  for (size_t i = 3; opaque && i < pixels_.size(); i += 4) opaque = pixels_[i] == 255;
  letGoOpaque_ = opaque ? 1 : 0;
  std::vector<uint8_t>().swap(pixels_);
  deferred_->state = DeferredState::Waiting;
  return true;
}

std::function<void()> Texture::Apply(Result<DecodedImage> image) {
  deferred_->error.clear();
  if (image && image->width == width_ && image->height == height_) {
    pixels_ = std::move(image->rgba);
    // Stored after the pixels are in place: DecodeIfDeferred reads the state without the lock and
    // takes Decoded to mean that they can be read.
    deferred_->state = DeferredState::Decoded;
    return {};
  }
  deferred_->error = image ? "the picture is " + std::to_string(image->width) + " x " +
                                 std::to_string(image->height) + ", its header said " + std::to_string(width_) +
                                 " x " + std::to_string(height_)
                           : image.error();
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
  deferred_->state = DeferredState::Decoded;
  if (!deferred_->report) return {};
  return [report = deferred_->report, line = "the picture " + name_ + " cannot be decoded: " + deferred_->error] {
    report(line);
  };
}

Color32 Texture::GetPixel(int x, int y) const {
  DecodeIfDeferred();
  if (width_ == 0 || height_ == 0) return {};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  // Rows are stored from the top while y counts from the bottom: in a 5 x 4 picture, x 2 and y 0
  // give row 3 and byte (3 * 5 + 2) * 4 = 68.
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
  if (deferred_) {
    // Every pixel is replaced: nothing is decoded for it, and a decode still out is dropped.
    std::lock_guard lock(deferred_->lock);
    deferred_->state = DeferredState::Decoded;
  }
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
  // A deferred texture has no pixel storage yet, so without this the loop would fill nothing and a
  // later decode would bring the old picture back.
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
