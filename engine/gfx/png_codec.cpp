// libpng reports errors through a callback that must not return. It leaves by longjmp, so every frame
// it can skip (libpng's own and the setjmp functions below) holds only trivially destructible objects;
// vectors and guards live in the callers, which longjmp never crosses.
#include "engine/gfx/png_codec.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <png.h>

namespace kribble {
namespace {

// Ancillary chunks (text, ICC profiles) may not make libpng allocate more than this.
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;

constexpr size_t kMaxDeflateRatio = 1032;

struct PngIo {
  const uint8_t* data;
  size_t size;
  size_t offset;
  std::vector<uint8_t>* out;
  char message[160];
  std::jmp_buf jump;
};

struct PngHeader {
  size_t sourceRowBytes;  // as stored, before conversion
  png_uint_32 width;
  png_uint_32 height;
  size_t rowBytes;
  int channels;
  int bitDepth;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
  std::snprintf(io->message, sizeof io->message, "%s", message ? message : "unknown error");
  std::longjmp(io->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep dest, size_t length) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  if (length > io->size - io->offset) png_error(png, "file is truncated");
  std::memcpy(dest, io->data + io->offset, length);
  io->offset += length;
}

void WriteToVector(png_structp png, png_bytep data, size_t length) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    io->out->insert(io->out->end(), data, data + length);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

// Reads the header and sets up the conversion of every colour type and depth to 8-bit RGBA.
bool ReadPngHeader(PngIo* io, png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(io->jump)) return false;
  png_set_read_fn(png, io, ReadFromMemory);
  png_set_user_limits(png, kMaxPictureDimension, kMaxPictureDimension);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  header->sourceRowBytes = png_get_rowbytes(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // 16-bit samples are read as they are and reduced by ReduceTo8Bits, which keeps an alpha that is
  // not 0 from becoming 0.
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Only pictures still without alpha after the steps above get an opaque one (libpng takes the low
  // byte of the filler for 8-bit samples).
  png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->rowBytes = png_get_rowbytes(png, info);
  header->channels = png_get_channels(png, info);
  header->bitDepth = png_get_bit_depth(png, info);
  return true;
}

// Big-endian 16-bit RGBA to 8-bit RGBA in place, rounding as libpng's own scaling does; a faint alpha
// that would round to 0 becomes 1, so that "transparent or not" stays what the picture says.
void ReduceTo8Bits(std::vector<uint8_t>& pixels) {
  const size_t samples = pixels.size() / 2;
  for (size_t i = 0; i < samples; ++i) {
    const uint32_t wide = uint32_t{pixels[2 * i]} << 8 | pixels[2 * i + 1];
    auto narrow = static_cast<uint8_t>((wide * 255 + 32895) >> 16);
    if (i % 4 == 3 && wide != 0 && narrow == 0) narrow = 1;
    pixels[i] = narrow;
  }
  pixels.resize(samples);
  pixels.shrink_to_fit();
}

bool ReadPngRows(PngIo* io, png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(io->jump)) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

bool WritePngRows(PngIo* io, png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
                  png_bytepp rows) {
  if (setjmp(io->jump)) return false;
  png_set_write_fn(png, io, WriteToVector, FlushNothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

class ReadStructs {
 public:
  explicit ReadStructs(PngIo* io) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, io, OnPngError, OnPngWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~ReadStructs() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  ReadStructs(const ReadStructs&) = delete;
  ReadStructs& operator=(const ReadStructs&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

class WriteStructs {
 public:
  explicit WriteStructs(PngIo* io) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, io, OnPngError, OnPngWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~WriteStructs() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  }
  WriteStructs(const WriteStructs&) = delete;
  WriteStructs& operator=(const WriteStructs&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

Error PngError(const char* what, const PngIo& io) { return Error{std::string("PNG: ") + what + ": " + io.message}; }

}  // namespace

bool LooksLikePng(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

namespace {

// Everything that can be said of a PNG before its pixels are decoded: the header, the size limits,
// a file too short for its picture and the pixel layout.
Status CheckPngHeader(std::span<const uint8_t> bytes, PngIo* io, const ReadStructs& structs, PngHeader* header) {
  if (!LooksLikePng(bytes)) return Error{"PNG: not a PNG file"};
  if (!structs.png() || !structs.info()) return Error{"PNG: out of memory"};
  if (!ReadPngHeader(io, structs.png(), structs.info(), header)) return PngError("bad header", *io);
  if (!PictureSizeAllowed(header->width, header->height)) {
    return Error{"PNG: picture of " + std::to_string(header->width) + " x " + std::to_string(header->height) +
                 " is too large"};
  }
  // Deflate packs at most 1032 bytes into one, so a file too short for its picture is cut off; saying so
  // now spares allocating pixels that could never be filled.
  if ((header->sourceRowBytes + 1) * header->height / kMaxDeflateRatio > bytes.size()) {
    return Error{"PNG: file is truncated"};
  }
  const size_t pixelBytes = header->bitDepth == 16 ? 8 : 4;
  if (header->channels != 4 || (header->bitDepth != 8 && header->bitDepth != 16) ||
      header->rowBytes != size_t{header->width} * pixelBytes) {
    return Error{"PNG: unsupported pixel layout"};
  }
  return Status::Ok();
}

// A PNG read up to its pixels: libpng's state and the checked header.
struct PngReading {
  explicit PngReading(std::span<const uint8_t> bytes) : io{bytes.data(), bytes.size(), 0, nullptr, {}, {}}, structs(&io) {
    checked = CheckPngHeader(bytes, &io, structs, &header);
  }
  PngIo io;
  ReadStructs structs;
  PngHeader header{};
  Status checked = Status::Ok();
};

}  // namespace

Result<PictureSize> ReadPngSize(std::span<const uint8_t> bytes) {
  PngReading reading(bytes);
  TRY(std::move(reading.checked));
  return PictureSize{static_cast<int>(reading.header.width), static_cast<int>(reading.header.height)};
}

Result<DecodedImage> DecodePng(std::span<const uint8_t> bytes) {
  PngReading reading(bytes);
  TRY(std::move(reading.checked));
  PngIo& io = reading.io;
  const ReadStructs& structs = reading.structs;
  const PngHeader& header = reading.header;

  DecodedImage image;
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  image.rgba.resize(header.rowBytes * header.height);
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = image.rgba.data() + size_t{y} * header.rowBytes;
  if (!ReadPngRows(&io, structs.png(), structs.info(), rows.data())) return PngError("bad image data", io);
  if (header.bitDepth == 16) ReduceTo8Bits(image.rgba);
  return image;
}

Result<std::vector<uint8_t>> EncodePng(int width, int height, std::span<const uint8_t> rgba) {
  if (width <= 0 || height <= 0) return Error{"PNG: cannot write an empty picture"};
  if (rgba.size() != size_t(width) * size_t(height) * 4) return Error{"PNG: pixel buffer does not match the size"};
  std::vector<uint8_t> out;
  PngIo io{};
  io.out = &out;
  WriteStructs structs(&io);
  if (!structs.png() || !structs.info()) return Error{"PNG: out of memory"};
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // libpng only reads the rows, but its interface is not const.
  auto* base = const_cast<uint8_t*>(rgba.data());
  for (int y = 0; y < height; ++y) rows[size_t(y)] = base + size_t(y) * size_t(width) * 4;
  if (!WritePngRows(&io, structs.png(), structs.info(), png_uint_32(width), png_uint_32(height), rows.data())) {
    return PngError("write failed", io);
  }
  return out;
}

}  // namespace kribble
