// Pictures made with libpng and libjpeg directly, so decoding is checked against an independent writer.
#pragma once

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace kribble::testing {

struct PngPicture {
  int width = 0;
  int height = 0;
  int colourType = PNG_COLOR_TYPE_RGBA;
  int bitDepth = 8;
  bool interlaced = false;
  // One value per channel per pixel, rows from the top; palette pictures hold palette indices.
  std::vector<uint16_t> samples;
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;            // tRNS of a palette picture
  std::optional<png_color_16> transparentColour;  // tRNS of a grey or RGB picture
};

std::vector<uint8_t> MakePng(const PngPicture& picture);

// rgb holds width * height * components bytes; components is 1 (grey), 3 (RGB) or 4 (CMYK, stored as given).
std::vector<uint8_t> MakeJpeg(int width, int height, J_COLOR_SPACE space, const std::vector<uint8_t>& samples,
                              int quality = 95);

}  // namespace kribble::testing
