/*
 * Checks PNG and JPEG decoding into Texture, and PNG encoding, on pictures built in memory. PNG
 * results must match exactly, JPEG results within a tolerance because the format is lossy, and
 * damaged or oversized input must fail without changing the texture. Two row orders meet here:
 * GetPixel counts y from the bottom, while the pictures' samples and the expected colours run from
 * the top. RowsFromTop turns the first into the second, and Describe makes the lists printable
 * when they differ.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gfx/texture.hpp"
#include "tests/engine/gfx/picture_writer.hpp"

namespace kribble {
namespace {

using testing::MakeJpeg;
using testing::MakePng;
using testing::PngPicture;

// Starts at the highest y because y counts from the bottom. A 2 x 2 texture comes out as (0,1),
// (1,1), (0,0), (1,0), which is the order the PNG cases list their colours in.
std::vector<Color32> RowsFromTop(const Texture& texture) {
  std::vector<Color32> out;
  for (int y = texture.height() - 1; y >= 0; --y) {
    for (int x = 0; x < texture.width(); ++x) out.push_back(texture.GetPixel(x, y));
  }
  return out;
}

// Comparing these strings instead of the vectors makes a failed check print every pixel.
// std::to_string promotes the channel values to int, so they appear as numbers, not characters.
std::string Describe(const std::vector<Color32>& colours) {
  std::string out;
  for (const Color32& c : colours) {
    out += "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
  }
  return out;
}

TEST(TexturePng, RoundTripKeepsEveryPixelAndCountsRowsFromTheBottom) {
  Texture original(3, 2);
  original.SetPixel(0, 0, {255, 0, 0, 255});    // bottom left
  original.SetPixel(2, 1, {0, 0, 255, 128});    // top right
  // Alpha 0 with a colour that is not black: the colour must survive the round trip, so neither
  // direction may multiply by alpha or clear invisible pixels.
  original.SetPixel(1, 1, {10, 20, 30, 0});
  original.SetPixel(1, 0, {200, 201, 202, 203});
  Result<std::vector<uint8_t>> png = original.EncodePng();
  ASSERT_TRUE(png.ok()) << png.error();

  // Starts at another size, so the 3 x 2 checked below has to come from the file.
  Texture decoded(1, 1);
  Status status = decoded.Decode(*png);
  ASSERT_TRUE(status.ok()) << status.error();
  ASSERT_EQ(decoded.width(), 3);
  ASSERT_EQ(decoded.height(), 2);
  EXPECT_EQ(decoded.pixels(), original.pixels());
  EXPECT_EQ(decoded.GetPixel(0, 0), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(decoded.GetPixel(2, 1), (Color32{0, 0, 255, 128}));
  // The first stored row is the top one.
  EXPECT_EQ(decoded.pixels()[2 * 4 + 2], 255);
  // Index 2 * 4 + 3 = 11 is the alpha byte of the third pixel in the first stored row, the pixel
  // that GetPixel addresses as (2, 1).
  EXPECT_EQ(decoded.pixels()[2 * 4 + 3], 128);
}

TEST(TexturePng, EmptyTextureCannotBeEncoded) {
  Texture empty(0, 0);
  EXPECT_FALSE(empty.EncodePng().ok());
}

// One PNG to build and the colours it must decode to. The expected list needs width x height
// entries, in the same order as the picture's samples.
struct PngCase {
  const char* name;
  PngPicture picture;
  std::vector<Color32> expected;  // rows from the top
};

// Fills in a 2 x 2 picture; palette, transparency and interlacing are left for the caller to set.
// The samples are interleaved by pixel, so four pixels take 4 values for grey or palette, 8 for
// grey with alpha, 12 for RGB and 16 for RGBA.
PngPicture Picture(int colourType, int depth, std::vector<uint16_t> samples) {
  PngPicture p;
  p.width = 2;
  p.height = 2;
  p.colourType = colourType;
  p.bitDepth = depth;
  p.samples = std::move(samples);
  return p;
}

std::vector<PngCase> PngCases() {
  std::vector<PngCase> cases;
  auto grey = [](uint8_t v, uint8_t a = 255) { return Color32{v, v, v, a}; };
  cases.push_back({"grey1", Picture(PNG_COLOR_TYPE_GRAY, 1, {0, 1, 1, 0}), {grey(0), grey(255), grey(255), grey(0)}});
  // Shallow greys must be stretched to the full range, not copied. Two bits have the maximum 3, so
  // each step is 255 / 3 = 85 and sample 2 becomes 170.
  cases.push_back({"grey2", Picture(PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3}), {grey(0), grey(85), grey(170), grey(255)}});
  // Four bits have the maximum 15, so the factor is 17: sample 5 becomes 85 and 10 becomes 170.
  cases.push_back({"grey4", Picture(PNG_COLOR_TYPE_GRAY, 4, {0, 5, 10, 15}), {grey(0), grey(85), grey(170), grey(255)}});
  cases.push_back({"grey8", Picture(PNG_COLOR_TYPE_GRAY, 8, {0, 100, 200, 255}), {grey(0), grey(100), grey(200), grey(255)}});
  // Each 16-bit sample repeats one byte, so dividing by 257 and keeping the high byte agree:
  // 0x8080 is 128 x 257 and gives 128 either way.
  cases.push_back({"grey16", Picture(PNG_COLOR_TYPE_GRAY, 16, {0, 0x8080, 0xFFFF, 0x1010}),
                   {grey(0), grey(128), grey(255), grey(16)}});
  {
    PngCase c{"grey8 with transparent value", Picture(PNG_COLOR_TYPE_GRAY, 8, {0, 100, 200, 100}),
              {grey(0), grey(100, 0), grey(200), grey(100, 0)}};
    // The last field of png_color_16 is the grey value. Both pixels of grey 100 must turn
    // transparent yet keep their colour, while the others stay opaque.
    c.picture.transparentColour = png_color_16{0, 0, 0, 0, 100};
    cases.push_back(c);
  }
  cases.push_back({"grey alpha 8", Picture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20, 30, 40, 50, 60, 70, 80}),
                   {grey(10, 20), grey(30, 40), grey(50, 60), grey(70, 80)}});
  cases.push_back({"grey alpha 16",
                   Picture(PNG_COLOR_TYPE_GRAY_ALPHA, 16,
                           {0x0A0A, 0x1414, 0x1E1E, 0x2828, 0x3232, 0x3C3C, 0x4646, 0xFFFF}),
                   {grey(10, 20), grey(30, 40), grey(50, 60), grey(70, 255)}});
  cases.push_back({"rgb8", Picture(PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3}),
                   {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 255}}});
  cases.push_back({"rgb16",
                   Picture(PNG_COLOR_TYPE_RGB, 16,
                           {0xFFFF, 0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF, 0x0101, 0x0202, 0x0303}),
                   {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 255}}});
  {
    PngCase c{"rgb8 with transparent colour", Picture(PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 255, 0, 0, 1, 2, 3}),
              {{255, 0, 0, 0}, {0, 255, 0, 255}, {255, 0, 0, 0}, {1, 2, 3, 255}}};
    // The fields are index, red, green, blue and grey, so this marks pure red. The first and third
    // pixels match it and get alpha 0 with their red kept.
    c.picture.transparentColour = png_color_16{0, 255, 0, 0, 0};
    cases.push_back(c);
  }
  cases.push_back({"rgba8", Picture(PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
                   {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}});
  cases.push_back({"rgba16",
                   Picture(PNG_COLOR_TYPE_RGBA, 16,
                           {0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707, 0x0808, 0x0909, 0x0A0A, 0x0B0B,
                            0x0C0C, 0x0D0D, 0x0E0E, 0x0F0F, 0x1010}),
                   {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}});
  // An alpha that is not 0 stays not 0 in 8 bits, however faint.
  cases.push_back({"rgba16 faint alpha",
                   Picture(PNG_COLOR_TYPE_RGBA, 16,
                           {0xFFFF, 0, 0, 1, 0, 0xFFFF, 0, 128, 0, 0, 0xFFFF, 129, 0x8080, 0x8080, 0x8080, 0}),
                   {{255, 0, 0, 1}, {0, 255, 0, 1}, {0, 0, 255, 1}, {128, 128, 128, 0}}});
  {
    PngCase c{"grey16 with transparent value", Picture(PNG_COLOR_TYPE_GRAY, 16, {0, 0x8080, 0xFFFF, 0x8080}),
              {grey(0), grey(128, 0), grey(255), grey(128, 0)}};
    // The key is a 16-bit value and has to be compared before samples are narrowed: 0x8080 would
    // no longer equal a sample already reduced to 128.
    c.picture.transparentColour = png_color_16{0, 0, 0, 0, 0x8080};
    cases.push_back(c);
  }
  {
    PngCase c{"interlaced rgba16", {}, {}};
    // The colour type is not set here, so the case relies on PngPicture's default matching the
    // four samples given per pixel below.
    c.picture.width = 9;
    c.picture.height = 9;
    c.picture.bitDepth = 16;
    c.picture.interlaced = true;
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 9; ++x) {
        // Multiplying by 0x0101 repeats the byte, 160 becoming 0xA0A0, so narrowing to 8 bits
        // gives n back exactly. The largest n here is 8 * 20 = 160, which fits a byte.
        const auto v = [](int n) { return uint16_t(n * 0x0101); };
        c.picture.samples.insert(c.picture.samples.end(), {v(x * 20), v(y * 20), v(x * y), uint16_t(x + y)});
        // The alpha sample is the raw sum x + y, at most 16 out of 65535. Plain rounding would
        // make it 0, but each pixel except the one at (0,0) must come out with alpha 1.
        c.expected.push_back({uint8_t(x * 20), uint8_t(y * 20), uint8_t(x * y), uint8_t(x + y == 0 ? 0 : 1)});
      }
    }
    cases.push_back(c);
  }
  // Four entries need at least two bits per index, so the 1-bit case further down has a palette of
  // its own with two.
  const std::vector<png_color> palette{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
  // The indices run backwards, so a decoder that confused position with index would fail: the
  // first pixel has index 3 and must become {9, 8, 7}.
  for (int depth : {2, 4, 8}) {
    PngCase c{depth == 2 ? "palette2" : depth == 4 ? "palette4" : "palette8",
              Picture(PNG_COLOR_TYPE_PALETTE, depth, {3, 2, 1, 0}),
              {{9, 8, 7, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}}};
    c.picture.palette = palette;
    cases.push_back(c);
  }
  {
    PngCase c{"palette1", Picture(PNG_COLOR_TYPE_PALETTE, 1, {1, 0, 0, 1}),
              {{0, 255, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}}};
    c.picture.palette = {{255, 0, 0}, {0, 255, 0}};
    cases.push_back(c);
  }
  {
    // A tRNS shorter than the palette leaves the remaining entries opaque.
    PngCase c{"palette8 with alpha", Picture(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3}),
              {{255, 0, 0, 0}, {0, 255, 0, 77}, {0, 0, 255, 255}, {9, 8, 7, 255}}};
    c.picture.palette = palette;
    c.picture.paletteAlpha = {0, 77};
    cases.push_back(c);
  }
  {
    // Adam7 spreads a picture of 9 x 9 over all seven passes.
    PngCase c{"interlaced rgba8", {}, {}};
    c.picture.width = 9;
    c.picture.height = 9;
    c.picture.colourType = PNG_COLOR_TYPE_RGBA;
    c.picture.interlaced = true;
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 9; ++x) {
        // Red encodes x and green encodes y, so no two pixels are alike and one put in the wrong
        // place by a pass shows up. No channel overflows: 160, 160 and 64 are the maxima, and
        // alpha stays between 239 and 255.
        Color32 colour{uint8_t(x * 20), uint8_t(y * 20), uint8_t(x * y), uint8_t(255 - x - y)};
        c.picture.samples.insert(c.picture.samples.end(), {colour.r, colour.g, colour.b, colour.a});
        c.expected.push_back(colour);
      }
    }
    cases.push_back(c);
  }
  {
    // At 2 x 2, Adam7 has pixels in just three of its passes: the first, the sixth and the
    // seventh. The decoder must cope with the four empty ones, and with rows shorter than a byte.
    PngCase c{"interlaced palette4", Picture(PNG_COLOR_TYPE_PALETTE, 4, {2, 3, 0, 1}),
              {{0, 0, 255, 255}, {9, 8, 7, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}}};
    c.picture.palette = palette;
    c.picture.interlaced = true;
    cases.push_back(c);
  }
  return cases;
}

// Each case decodes into a fresh 1 x 1 texture. A failed decode or wrong size ends the whole test,
// since the pixel lists could not be compared; a wrong colour is reported and the next case still
// runs.
TEST(TexturePng, EveryColourTypeAndDepthBecomesRgba8) {
  for (const PngCase& c : PngCases()) {
    SCOPED_TRACE(c.name);
    Texture texture(1, 1);
    Status status = texture.Decode(MakePng(c.picture));
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_EQ(texture.width(), c.picture.width);
    ASSERT_EQ(texture.height(), c.picture.height);
    EXPECT_EQ(Describe(RowsFromTop(texture)), Describe(c.expected));
  }
}

// The channels are promoted to int before subtracting, so 20 - 30 is -10 and not a wrapped byte.
// Alpha gets no tolerance.
bool Near(Color32 a, Color32 b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         a.a == b.a;
}

// A 16 x 16 picture whose top half is one colour and bottom half another; JPEG keeps flat 8 x 8 blocks
// close to their colour.
std::vector<uint8_t> TwoHalves(int components, std::vector<uint8_t> top, std::vector<uint8_t> bottom) {
  std::vector<uint8_t> samples;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const auto& c = y < 8 ? top : bottom;
      // Copies the first `components` values, so both colours must hold at least that many.
      samples.insert(samples.end(), c.begin(), c.begin() + components);
    }
  }
  return samples;
}

TEST(TextureJpeg, ColourGreyAndCmykPicturesDecodeToRgba) {
  // `top` and `bottom` are raw samples in the given colour space, while the expected colours are
  // what they should be after conversion to RGBA.
  struct Case {
    const char* name;
    J_COLOR_SPACE space;
    int components;
    std::vector<uint8_t> top, bottom;
    Color32 expectedTop, expectedBottom;
  };
  // In the CMYK case {255, 0, 0, 255} means no cyan, full magenta, full yellow and no black, which
  // is red. {255, 255, 255, 128} has about half black and gives 255 * 128 / 255 = 128 in each
  // channel.
  const std::vector<Case> cases{
      {"rgb", JCS_RGB, 3, {220, 30, 40}, {20, 40, 200}, {220, 30, 40, 255}, {20, 40, 200, 255}},
      {"grey", JCS_GRAYSCALE, 1, {30}, {200}, {30, 30, 30, 255}, {200, 200, 200, 255}},
      // Adobe CMYK is stored inverted: 255 is no ink.
      {"cmyk", JCS_CMYK, 4, {255, 0, 0, 255}, {255, 255, 255, 128}, {255, 0, 0, 255}, {128, 128, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture texture(1, 1);
    Status status = texture.Decode(MakeJpeg(16, 16, c.space, TwoHalves(c.components, c.top, c.bottom)));
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_EQ(texture.width(), 16);
    ASSERT_EQ(texture.height(), 16);
    // With y from the bottom, 12 is row 3 from the top and 3 is row 12. Both lie well inside their
    // half, away from the edge between rows 7 and 8 where compression may blend the colours.
    Color32 top = texture.GetPixel(4, 12), bottom = texture.GetPixel(4, 3);
    EXPECT_TRUE(Near(top, c.expectedTop, 6)) << Describe({top});
    EXPECT_TRUE(Near(bottom, c.expectedBottom, 6)) << Describe({bottom});
  }
}

// A PNG header (signature and IHDR with a correct CRC) claiming any size, with no image data after it.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG stores integers with the high byte first: 20000 is written as 00 00 4E 20.
  auto put32 = [&out](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
  };
  put32(width);
  put32(height);
  // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  out.insert(out.end(), {8, 6, 0, 0, 0});
  // CRC-32 computed bit by bit, starting with all ones and inverted at the end. With a correct
  // checksum, a decoder can get past the check and as far as the dimensions.
  uint32_t crc = 0xFFFFFFFFu;
  // Starts at 12 to skip the 8 signature bytes and the 4 length bytes: a chunk's CRC covers its
  // type and data, here 17 bytes.
  for (size_t i = 12; i < out.size(); ++i) {
    crc ^= out[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // mixed in just for set bits, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put32(~crc);
  return out;
}

// Each kind of bad input must yield an error with a message and leave size, pixels and version as
// they were, so a caller can go on using the old picture after a failure.
TEST(TextureDecode, BadOrTruncatedBytesFailAndLeaveTheTextureAsItWas) {
  std::vector<uint8_t> png;
  {
    Texture source(8, 8);
    for (int i = 0; i < 64; ++i) source.SetPixel(i % 8, i / 8, {uint8_t(i * 3), uint8_t(i), 7, 255});
    png = *source.EncodePng();
  }
  std::vector<uint8_t> jpeg = MakeJpeg(16, 16, JCS_RGB, TwoHalves(3, {1, 2, 3}, {200, 100, 50}));
  std::vector<uint8_t> randomBytes(512);
  uint32_t state = 12345;
  // A generator with a fixed seed, so each run tests the same bytes. Unsigned arithmetic wraps by
  // definition, and the top byte is taken because the low bits of such a generator repeat quickly.
  for (auto& b : randomBytes) b = uint8_t((state = state * 1103515245u + 12345u) >> 24);

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  // The cuts follow the format's layout. 20 bytes end inside IHDR, just after the width. The last
  // 12 bytes are the whole IEND chunk, so that case has its image data complete and must still
  // fail. 16384 x 8192 has sides shorter than 20000 but comes to 134,217,728 pixels.
  std::vector<Case> cases{
      {"empty", {}},
      {"random bytes", randomBytes},
      {"png signature only", {png.begin(), png.begin() + 8}},
      {"png cut in the header", {png.begin(), png.begin() + 20}},
      {"png cut in the image data", {png.begin(), png.end() - 30}},
      {"png without its end", {png.begin(), png.end() - 12}},
      {"jpeg start marker only", {jpeg.begin(), jpeg.begin() + 3}},
      {"jpeg cut in the header", {jpeg.begin(), jpeg.begin() + 100}},
      {"jpeg cut in the image data", {jpeg.begin(), jpeg.end() - 60}},
      {"png too wide", PngHeaderOnly(20000, 1)},
      {"png too many pixels", PngHeaderOnly(16384, 8192)},
      {"png of zero width", PngHeaderOnly(0, 4)},
  };
  std::vector<uint8_t> badCrc = png;
  badCrc[40] ^= 0x55;  // inside IDAT, so its CRC no longer matches
  cases.push_back({"png with a damaged chunk", badCrc});
  // JPEG has no checksums; what a decoder can notice is a marker where image data should be.
  std::vector<uint8_t> badJpeg = jpeg;
  // In JPEG image data a literal 0xFF is followed by 0x00, so 0xFF with 0x05 after it reads as a
  // marker.
  badJpeg[jpeg.size() - 20] = 0xFF;
  badJpeg[jpeg.size() - 19] = 0x05;
  cases.push_back({"jpeg with a stray marker in its data", badJpeg});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture texture(2, 2);
    texture.SetPixel(1, 1, {9, 9, 9, 9});
    const std::vector<uint8_t> before = texture.pixels();
    // Recorded after SetPixel, so any difference found later must come from Decode.
    const uint64_t version = texture.version();
    Status status = texture.Decode(c.bytes);
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.error().empty());
    EXPECT_EQ(texture.width(), 2);
    EXPECT_EQ(texture.height(), 2);
    EXPECT_EQ(texture.pixels(), before);
    EXPECT_EQ(texture.version(), version);
  }
}

}  // namespace
}  // namespace kribble
