// libjpeg reports fatal errors through error_exit, which must not return: it leaves by longjmp, so the
// setjmp functions below and everything libjpeg calls hold only trivially destructible objects.
// Warnings that mean lost image data (a truncated file, a broken entropy code) are fatal too, so a
// damaged picture is refused instead of coming back half grey.
#include "engine/gfx/jpeg_codec.hpp"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace kribble {
namespace {

constexpr int kMaxScans = 1000;  // a progressive file may otherwise spin through endless tiny scans
constexpr long kMaxDecoderMemory = 512L << 20;

struct JpegErrors {
  jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
  char message[JMSG_LENGTH_MAX];
  std::jmp_buf jump;
};

struct JpegHeader {
  JDIMENSION width;
  JDIMENSION height;
  J_COLOR_SPACE colourSpace;
  bool adobe;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

bool HarmlessWarning(int code) {
  switch (code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
    case JWRN_TOO_MUCH_DATA:
      return true;
    default:
      return false;
  }
}

void OnJpegMessage(j_common_ptr info, int level) {
  if (level < 0 && !HarmlessWarning(info->err->msg_code)) OnJpegError(info);
}

void OnJpegProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "too many scans");
    std::longjmp(errors->jump, 1);
  }
}

bool ReadJpegHeader(JpegErrors* errors, j_decompress_ptr info, const uint8_t* data, size_t size,
                    JpegHeader* header) {
  if (setjmp(errors->jump)) return false;
  info->mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  header->width = info->image_width;
  header->height = info->image_height;
  header->colourSpace = info->jpeg_color_space;
  header->adobe = info->saw_Adobe_marker;
  return true;
}

bool ReadJpegRows(JpegErrors* errors, j_decompress_ptr info, J_COLOR_SPACE output, uint8_t* pixels) {
  if (setjmp(errors->jump)) return false;
  info->out_color_space = output;
  info->scale_num = 1;
  info->scale_denom = 1;
  jpeg_start_decompress(info);
  if (info->output_components != 4) {
    std::snprintf(errors->message, sizeof errors->message, "unexpected output layout");
    return false;
  }
  const size_t stride = size_t{info->output_width} * 4;
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = pixels + size_t{info->output_scanline} * stride;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

class Decompressor {
 public:
  explicit Decompressor(JpegErrors* errors) {
    info_.err = jpeg_std_error(&errors->base);
    errors->base.error_exit = OnJpegError;
    errors->base.emit_message = OnJpegMessage;
    progress_.progress_monitor = OnJpegProgress;
    jpeg_create_decompress(&info_);
    info_.progress = &progress_;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  j_decompress_ptr get() { return &info_; }

 private:
  jpeg_decompress_struct info_{};
  jpeg_progress_mgr progress_{};
};

// CMYK as written by Adobe applications is stored inverted (255 = no ink), as almost all CMYK JPEGs are.
void CmykToRgba(std::vector<uint8_t>& pixels, bool inverted) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    pixels[i] = static_cast<uint8_t>(c * k / 255);
    pixels[i + 1] = static_cast<uint8_t>(m * k / 255);
    pixels[i + 2] = static_cast<uint8_t>(y * k / 255);
    pixels[i + 3] = 255;
  }
}

}  // namespace

bool LooksLikeJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

namespace {

// Everything that can be said of a JPEG before its pixels are decoded: the header, the size limits
// and the colour space; cmyk tells how the pixels are to be read.
Status CheckJpegHeader(std::span<const uint8_t> bytes, JpegErrors* errors, Decompressor& decompressor,
                       JpegHeader* header, bool* cmyk) {
  if (!LooksLikeJpeg(bytes)) return Error{"JPEG: not a JPEG file"};
  if (!ReadJpegHeader(errors, decompressor.get(), bytes.data(), bytes.size(), header)) {
    return Error{std::string("JPEG: bad header: ") + errors->message};
  }
  if (!PictureSizeAllowed(header->width, header->height)) {
    return Error{"JPEG: picture of " + std::to_string(header->width) + " x " + std::to_string(header->height) +
                 " is too large"};
  }
  switch (header->colourSpace) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
    case JCS_YCbCr:
      *cmyk = false;
      return Status::Ok();
    case JCS_CMYK:
    case JCS_YCCK:
      *cmyk = true;
      return Status::Ok();
    default:
      return Error{"JPEG: unsupported colour space"};
  }
}

}  // namespace

Result<PictureSize> ReadJpegSize(std::span<const uint8_t> bytes) {
  JpegErrors errors{};
  Decompressor decompressor(&errors);
  JpegHeader header{};
  bool cmyk = false;
  TRY(CheckJpegHeader(bytes, &errors, decompressor, &header, &cmyk));
  return PictureSize{static_cast<int>(header.width), static_cast<int>(header.height)};
}

Result<DecodedImage> DecodeJpeg(std::span<const uint8_t> bytes) {
  JpegErrors errors{};
  Decompressor decompressor(&errors);
  JpegHeader header{};
  bool cmyk = false;
  TRY(CheckJpegHeader(bytes, &errors, decompressor, &header, &cmyk));
  const J_COLOR_SPACE output = cmyk ? JCS_CMYK : JCS_EXT_RGBA;

  DecodedImage image;
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  image.rgba.resize(size_t{header.width} * size_t{header.height} * 4);
  if (!ReadJpegRows(&errors, decompressor.get(), output, image.rgba.data())) {
    return Error{std::string("JPEG: bad image data: ") + errors.message};
  }
  if (cmyk) CmykToRgba(image.rgba, header.adobe);
  return image;
}

}  // namespace kribble
