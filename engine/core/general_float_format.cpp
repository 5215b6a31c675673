#include "engine/core/general_float_format.hpp"

#include <cmath>
#include <cstdio>

namespace kribble {

std::string FormatGeneralFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Negative zero is not negative.
  if (value == 0.0f) return "0";
  char buffer[32];
  // %g rounds the exact value to seven digits, drops trailing zeros and switches to an exponent
  // for exponents below -4 or from 7 on.
  std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
  std::string text(buffer);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

}  // namespace kribble
