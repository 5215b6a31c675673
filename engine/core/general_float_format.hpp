// The general float format of progress figures: up to seven significant digits, no trailing zeros.
#pragma once

#include <string>

namespace kribble {

// 0.5f -> "0.5", 100.0f -> "100", 0.123456f -> "0.123456", 1e7f -> "1E+07", -2.5f -> "-2.5".
std::string FormatGeneralFloat(float value);

}  // namespace kribble
