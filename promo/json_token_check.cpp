/*
 * Scans the text once from left to right, skips strings whole, and looks only at NULs, slashes and
 * numbers; everything else is left to the parser. A forbidden token ends the scan with an error,
 * while a number too large for a double is zeroed in a copy that is made at the first such number.
 */
#include "promo/json_token_check.hpp"

#include <charconv>
#include <system_error>

namespace FernHollowSdk {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number token starts with one of these; outside strings they start nothing else.
bool StartsNumber(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.'; }

bool IsNumberCharacter(char c) { return StartsNumber(c) || c == 'e' || c == 'E'; }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view token) {
  size_t i = 0;
  auto digits = [&] {
    // Advances the shared i over a run of digits and returns its length, so 0 means that a
    // required digit is missing.
    const size_t from = i;
    while (i < token.size() && IsDigit(token[i])) ++i;
    return i - from;
  };
  if (i < token.size() && token[i] == '-') ++i;
  // A leading 0 must stand alone: for "01" i stops at 1, and the final comparison with the size 2
  // fails.
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == token.size();
}

bool OutOfDoubleRange(std::string_view token) {
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc::result_out_of_range;
}

}  // namespace

kribble::Result<std::optional<std::string>> CheckJsonTokens(std::string_view json) {
  std::optional<std::string> copy;
  size_t i = 0;
  while (i < json.size()) {
    const char c = json[i];
    if (c == '"') {
      // Inside a string anything goes; only its end matters.
      ++i;
      while (i < json.size()) {
        i = json.find_first_of("\"\\", i);
        if (i == std::string_view::npos) return copy;  // cut short: the reader reports it
        if (json[i] == '"') break;
        // Steps over the backslash and the character it escapes, so \" does not end the string.
        i += 2;
      }
      ++i;
      continue;
    }
    if (c == '\0') return kribble::Error{"a NUL character outside a string at offset " + std::to_string(i)};
    // jsoncpp skips comments between tokens even when told not to allow them; JSON has none.
    if (c == '/') return kribble::Error{"a comment at offset " + std::to_string(i)};
    if (StartsNumber(c)) {
      // The run is greedy, so "1-2" is judged as one token and refused.
      size_t end = i;
      while (end < json.size() && IsNumberCharacter(json[end])) ++end;
      const std::string_view token = json.substr(i, end - i);
      if (!IsJsonNumber(token)) {
        return kribble::Error{"malformed number \"" + std::string(token) + "\" at offset " + std::to_string(i)};
      }
      if (OutOfDoubleRange(token)) {
        if (!copy) copy.emplace(json);
        // Changing digits alone keeps every offset valid for both texts: -1.5e999 becomes
        // -0.0e000.
        for (size_t k = i; k < end; ++k) {
          if (IsDigit((*copy)[k])) (*copy)[k] = '0';
        }
      }
      i = end;
      continue;
    }
    ++i;
  }
  return copy;
}

}  // namespace FernHollowSdk
