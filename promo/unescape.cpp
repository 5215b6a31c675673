#include "promo/unescape.hpp"

#include <cstring>

#include <utf8proc.h>

namespace FernHollowSdk {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly `digits` hex digits at pos; -1 when there are fewer.
long ReadHex(std::string_view text, size_t pos, int digits) {
  if (text.size() - pos < static_cast<size_t>(digits)) return -1;
  long value = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexValue(text[pos + static_cast<size_t>(i)]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsWordCharacter(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_PC:
      return true;
    default:
      return false;
  }
}

bool IsHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

kribble::Error EscapeError(const std::string& what, size_t offset) {
  return kribble::Error{what + " at offset " + std::to_string(offset)};
}

// Each escape below starts with `pos` on the character after the backslash at `slash` and moves it
// past the escape.

// The one-letter escapes of control characters; 0 for any other letter.
char SimpleEscape(char c) {
  switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'e': return '\x1B';
    default: return 0;
  }
}

// \xHH: a code point below 256.
kribble::Status UnescapeHexByte(std::string_view text, size_t slash, size_t& pos, std::string& out) {
  long value = ReadHex(text, pos + 1, 2);
  if (value < 0) return EscapeError("Insufficient hexadecimal digits after \\x", slash);
  AppendUtf8(out, static_cast<char32_t>(value));
  pos += 3;
  return {};
}

// \uHHHH: a UTF-16 unit; a lone surrogate becomes the replacement character.
kribble::Status UnescapeUtf16(std::string_view text, size_t slash, size_t& pos, std::string& out) {
  long unit = ReadHex(text, pos + 1, 4);
  if (unit < 0) return EscapeError("Insufficient hexadecimal digits after \\u", slash);
  pos += 5;
  if (IsHighSurrogate(unit)) {
    // A following \u escape of a low surrogate completes the pair; anything else leaves it alone.
    if (pos + 1 < text.size() && text[pos] == '\\' && text[pos + 1] == 'u') {
      long low = ReadHex(text, pos + 2, 4);
      if (IsLowSurrogate(low)) {
        AppendUtf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        pos += 6;
        return {};
      }
    }
    AppendUtf8(out, kReplacementCharacter);
  } else if (IsLowSurrogate(unit)) {
    AppendUtf8(out, kReplacementCharacter);
  } else {
    AppendUtf8(out, static_cast<char32_t>(unit));
  }
  return {};
}

// \cX: the control character of a letter or of @ [ \ ] ^ _.
kribble::Status UnescapeControl(std::string_view text, size_t slash, size_t& pos, std::string& out) {
  if (pos + 1 >= text.size()) return EscapeError("Missing control character after \\c", slash);
  char k = text[pos + 1];
  if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
  if (k < '@' || k > '_') return EscapeError("Unrecognised control character after \\c", slash);
  out += static_cast<char>(k - '@');
  pos += 2;
  return {};
}

// \0 to \777: up to three octal digits, of which the low byte counts.
void UnescapeOctal(std::string_view text, size_t& pos, std::string& out) {
  unsigned value = 0;
  size_t digits = 0;
  while (digits < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7') {
    value = value * 8 + static_cast<unsigned>(text[pos] - '0');
    ++pos;
    ++digits;
  }
  AppendUtf8(out, static_cast<char32_t>(value & 0xFF));
}

// Any other character stands for itself unless it is a word character.
kribble::Status UnescapeOther(std::string_view text, size_t slash, size_t& pos, std::string& out) {
  utf8proc_int32_t cp = 0;
  utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                                             static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
  if (length <= 0) {
    // Not valid UTF-8: no word character, so the byte is kept as it is.
    out += text[pos];
    ++pos;
    return {};
  }
  if (IsWordCharacter(cp)) {
    return EscapeError("Unrecognised escape sequence \\" + std::string(text.substr(pos, static_cast<size_t>(length))),
                       slash);
  }
  out.append(text.substr(pos, static_cast<size_t>(length)));
  pos += static_cast<size_t>(length);
  return {};
}

kribble::Status UnescapeOne(std::string_view text, size_t slash, size_t& pos, std::string& out) {
  const char c = text[pos];
  if (const char simple = SimpleEscape(c)) {
    out += simple;
    ++pos;
    return {};
  }
  if (c == 'x') return UnescapeHexByte(text, slash, pos, out);
  if (c == 'u') return UnescapeUtf16(text, slash, pos, out);
  if (c == 'c') return UnescapeControl(text, slash, pos, out);
  if (c >= '0' && c <= '7') {
    UnescapeOctal(text, pos, out);
    return {};
  }
  return UnescapeOther(text, slash, pos, out);
}

}  // namespace

kribble::Result<std::string> Unescape(std::string_view text) {
  const void* first = std::memchr(text.data(), '\\', text.size());
  if (!first) return std::string(text);

  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char* found = static_cast<const char*>(std::memchr(text.data() + pos, '\\', text.size() - pos));
    if (!found) {
      out.append(text.substr(pos));
      break;
    }
    const size_t slash = static_cast<size_t>(found - text.data());
    out.append(text.substr(pos, slash - pos));
    pos = slash + 1;
    if (pos == text.size()) break;  // a trailing backslash is dropped
    TRY(UnescapeOne(text, slash, pos, out));
  }
  return out;
}

}  // namespace FernHollowSdk
