/*
 * Encodes PNG and JPEG pictures in memory from plain sample values, for tests that need input with
 * known contents. For PNG the samples are packed into rows and libpng passes its output piece by
 * piece to a callback that fills the result. For JPEG libjpeg writes to a buffer it allocates
 * itself, which is then copied out. Both libraries need the picture's settings before the first
 * row, and the finishing call before the output is complete.
 */
#include "tests/engine/gfx/picture_writer.hpp"

#include <cstdlib>

namespace kribble::testing {
namespace {

// A palette picture has one channel because its samples are indices, not colours. The default
// covers RGBA.
int ChannelCount(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// libpng calls this many times for one picture, so each piece goes at the end. The io pointer is
// the vector given to png_set_write_fn.
void Append(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Without a flush function libpng would use its own, which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

}  // namespace

// The test's own writer may abort on a libpng error: its input is always well formed.
std::vector<uint8_t> MakePng(const PngPicture& picture) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), picture.bitDepth,
               picture.colourType, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture.palette.empty()) png_set_PLTE(png, info, picture.palette.data(), int(picture.palette.size()));
  if (!picture.paletteAlpha.empty()) {
    png_set_tRNS(png, info, picture.paletteAlpha.data(), int(picture.paletteAlpha.size()), nullptr);
  }
  if (picture.transparentColour) {
    png_color_16 colour = *picture.transparentColour;
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  png_write_info(png, info);
  // Below 8 bits libpng packs one sample a byte for us.
  if (picture.bitDepth < 8) png_set_packing(png);

  const int channels = ChannelCount(picture.colourType);
  const size_t bytesPerSample = picture.bitDepth == 16 ? 2 : 1;
  const size_t rowBytes = size_t(picture.width) * size_t(channels) * bytesPerSample;
  // The samples must not outnumber width * height * channels; pixels without a sample stay 0.
  std::vector<uint8_t> pixels(rowBytes * size_t(picture.height));
  for (size_t i = 0; i < picture.samples.size(); ++i) {
    if (bytesPerSample == 2) {
      // PNG stores 16-bit samples high byte first: 0x1234 becomes 0x12, 0x34.
      pixels[i * 2] = uint8_t(picture.samples[i] >> 8);
      pixels[i * 2 + 1] = uint8_t(picture.samples[i] & 0xFF);
    } else {
      pixels[i] = uint8_t(picture.samples[i]);
    }
  }
  std::vector<png_bytep> rows(size_t(picture.height));
  // png_write_image needs all rows at once, since an interlaced picture goes over them in several
  // passes.
  for (int y = 0; y < picture.height; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * rowBytes;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> MakeJpeg(int width, int height, J_COLOR_SPACE space, const std::vector<uint8_t>& samples,
                              int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.in_color_space = space;
  info.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
  // The defaults depend on the input colour space set above, and they reset the quality, so the
  // quality comes after them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = size_t(width) * size_t(info.input_components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(info.next_scanline) * stride;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The size is final only after jpeg_finish_compress. libjpeg leaves the buffer to the caller, so
  // it is copied and then freed here.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace kribble::testing
