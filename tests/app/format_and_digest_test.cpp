// The general float format of the download percentage, and the SHA-256 that checks downloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/general_float_format.hpp"
#include "engine/storage/sha256.hpp"

using kribble::Sha256Hex;

namespace {

// The expected texts pin where the notation changes. 0.0001 and 1234567 stay in plain decimals,
// while 0.00001 and 12345678 take an exponent with a sign and at least two digits. The last of
// these has eight digits, so it is rounded to seven: 1.234568E+07.
TEST(GeneralFloatFormat, FormatsWithSevenSignificantDigitsAndNoTrailingZeros) {
  struct Case {
    float value;
    const char* text;
  };
  // Negative zero must lose its sign. 0.1f is not exactly a tenth, but the error lies past the
  // seventh digit, so rounding and dropping zeros leaves "0.1".
  const Case cases[] = {
      {0.0f, "0"},           {-0.0f, "0"},           {1.0f, "1"},           {100.0f, "100"},
      {0.5f, "0.5"},         {50.0f, "50"},          {0.123456f, "0.123456"}, {0.123456f * 100.0f, "12.3456"},
      {1.0f / 3.0f, "0.3333333"}, {2.0f / 3.0f, "0.6666667"}, {-2.5f, "-2.5"}, {1234567.0f, "1234567"},
      {12345678.0f, "1.234568E+07"}, {0.0001f, "0.0001"}, {0.00001f, "1E-05"}, {99.99999f, "99.99999"},
      {0.1f, "0.1"},         {33.33333f, "33.33333"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGeneralFloat(c.value), c.text) << "value " << c.value;
}

TEST(GeneralFloatFormat, WritesTheSpecialValuesInWords) {
  EXPECT_EQ(FormatGeneralFloat(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(FormatGeneralFloat(std::numeric_limits<float>::infinity()), "Infinity");
  EXPECT_EQ(FormatGeneralFloat(-std::numeric_limits<float>::infinity()), "-Infinity");
}

// The length comes from the string, so no terminating zero is hashed and "" gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Padding takes at least nine bytes, a marker and an eight-byte length, in blocks of 64. So 119
// bytes fill exactly two blocks (119 + 9 = 128), and 64 bytes need a second block that holds
// padding alone.
TEST(Sha256, MatchesPublishedDigestsAcrossBlockBoundaries) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // The padding fits in the last block up to 55 bytes, and needs one more from 56 on.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  // Two inputs are 56 bytes long, so for that size the digests in the failure tell which case
  // broke.
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(Bytes(c.input)), c.digest) << c.input.size() << " bytes";
}

}  // namespace
