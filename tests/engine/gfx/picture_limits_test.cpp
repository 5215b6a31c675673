// Pictures whose header declares more than the codecs accept are refused from the header alone, like any
// undecodable picture, before pixel memory is taken.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/decoded_image.hpp"
#include "engine/gfx/texture.hpp"
#include "tests/engine/gfx/picture_writer.hpp"

namespace kribble {
namespace {

// A real 8 x 8 JPEG whose frame header is rewritten to declare another size; what follows it still
// describes 8 x 8, so only the header can be believed.
std::vector<uint8_t> JpegDeclaring(uint16_t width, uint16_t height) {
  std::vector<uint8_t> jpeg = testing::MakeJpeg(8, 8, JCS_GRAYSCALE, std::vector<uint8_t>(64, 90));
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // baseline start of frame: length, precision, height, width
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no start of frame in the test JPEG";
  return jpeg;
}

// A PNG of a real 1 x 1 picture whose header is rewritten to declare another size, the CRC made again.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
  Texture one(1, 1);
  std::vector<uint8_t> png = *one.EncodePng();
  for (int k = 0; k < 4; ++k) {
    png[16 + k] = uint8_t(width >> (24 - 8 * k));
    png[20 + k] = uint8_t(height >> (24 - 8 * k));
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 12; i < 29; ++i) {
    crc ^= png[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  for (int k = 0; k < 4; ++k) png[29 + k] = uint8_t(crc >> (24 - 8 * k));
  return png;
}

TEST(PictureLimits, SixteenMegapixelsAndEightThousandOneHundredNinetyTwoASide) {
  struct Case {
    long long width, height;
    bool allowed;
  };
  const std::vector<Case> cases{
      {8192, 2048, true},  {4096, 4096, true},  {1, 8192, true},     {8193, 1, false},  {1, 8193, false},
      {4097, 4096, false}, {16384, 4096, false}, {0, 10, false},     {10, -1, false},   {1ll << 40, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
  }
}

TEST(PictureLimits, DeclaredSizesPastTheLimitAreRefusedAndLeaveTheTextureAsItWas) {
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string error;  // the whole message, or how it starts
  };
  const std::vector<Case> cases{
      {"jpeg of 16384 x 4096", JpegDeclaring(16384, 4096), "JPEG: picture of 16384 x 4096 is too large"},
      {"jpeg of 8192 x 4096", JpegDeclaring(8192, 4096), "JPEG: picture of 8192 x 4096 is too large"},
      {"jpeg of 8193 x 1", JpegDeclaring(8193, 1), "JPEG: picture of 8193 x 1 is too large"},
      {"png of 8192 x 4096", PngDeclaring(8192, 4096), "PNG: picture of 8192 x 4096 is too large"},
      {"png of 4097 x 4097", PngDeclaring(4097, 4097), "PNG: picture of 4097 x 4097 is too large"},
      // libpng is given the same side limit, so it speaks first here, in its own words.
      {"png of 16384 x 4096", PngDeclaring(16384, 4096), "PNG: bad header: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.bytes.size(), 1000u);
    Texture texture(2, 2);
    texture.SetPixel(0, 1, {1, 2, 3, 4});
    const std::vector<uint8_t> before = texture.pixels();
    const uint64_t version = texture.version();
    Status status = texture.Decode(c.bytes);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().substr(0, c.error.size()), c.error) << status.error();
    EXPECT_EQ(texture.width(), 2);
    EXPECT_EQ(texture.height(), 2);
    EXPECT_EQ(texture.pixels(), before);
    EXPECT_EQ(texture.version(), version);
  }
}

TEST(PictureLimits, ThePicturesThatFitStillDecode) {
  // The rewriting itself keeps a picture decodable when it declares its real size.
  const std::vector<std::pair<std::vector<uint8_t>, int>> cases{{JpegDeclaring(8, 8), 8}, {PngDeclaring(1, 1), 1}};
  for (const auto& [bytes, side] : cases) {
    Texture texture(2, 2);
    Status status = texture.Decode(bytes);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(texture.width(), side);
    EXPECT_EQ(texture.height(), side);
  }
}

}  // namespace
}  // namespace kribble
