// The general float format of progress figures.
#include "engine/core/general_float_format.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kribble {
namespace {

// Compares the text FormatGeneralFloat gives for a table of ordinary floats, and for NaN and both
// infinities, with the exact characters expected.
TEST(GeneralFloatFormat, FormatsWithSevenSignificantDigitsAndNoTrailingZeros) {
  struct Case {
    float value;
    const char* text;
  };
  // Eight digits are one too many, so 12345678 is rounded and gets an exponent while 1234567 stays
  // plain. At the small end 0.0001 stays plain and 0.00001 does not. Negative zero loses its sign.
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

}  // namespace
}  // namespace kribble
