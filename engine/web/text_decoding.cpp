/*
 * A content type is scanned for its charset, and a body is then run through iconv with that name.
 * The scan returns lower-case, which the decoder relies on when it compares against the UTF-8
 * names. Decoding never reports failure: it falls back to the raw bytes or puts marks where input
 * is invalid.
 */
#include "engine/web/text_decoding.hpp"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace kribble {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string AsString(std::span<const uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

std::string CharsetOfContentType(std::string_view contentType) {
  // Parameters follow the media type after ';' ("text/plain; charset=ISO-8859-1").
  size_t start = contentType.find(';');
  while (start != std::string_view::npos) {
    const size_t end = contentType.find(';', start + 1);
    std::string_view param = Trim(contentType.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
    const size_t equals = param.find('=');
    if (equals != std::string_view::npos && Lower(Trim(param.substr(0, equals))) == "charset") {
      std::string_view value = Trim(param.substr(equals + 1));
      // The size check keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return Lower(value);
    }
    start = end;
  }
  return {};
}

std::string DecodeToUtf8(std::span<const uint8_t> bytes, std::string_view charset) {
  if (charset.empty() || charset == "utf-8" || charset == "utf8") return AsString(bytes);
  const std::string name(charset);
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return AsString(bytes);

  // The guess covers most text without growing; the extra 16 keeps the size above zero for an
  // empty body, as doubling zero would never end.
  std::string out(bytes.size() * 2 + 16, '\0');
  size_t used = 0;
  // Growing may move the buffer, so the loops below take outPtr afresh from used on each pass.
  auto room = [&](size_t needed) {
    while (out.size() - used < needed) out.resize(out.size() * 2);
  };
  // iconv's interface is not const-correct; it only reads the input.
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    // Taken before the result is looked at: iconv may have written good output ahead of the byte
    // it stopped on.
    used = out.size() - outLeft;
    if (result != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      // One more than what is free forces at least one doubling: with 40 bytes and 38 used it asks
      // for 3 and gets 80.
      room(out.size() - used + 1);
      continue;
    }
    // EILSEQ (a byte invalid in this charset) or EINVAL (a sequence cut off at the end): mark it, go on.
    room(3);
    out.replace(used, 3, "\xEF\xBF\xBD");
    used += 3;
    // A cut-off sequence has nothing after it, so one mark stands for all its bytes.
    if (errno == EINVAL) break;
    // iconv stops at the start of the invalid sequence; without stepping over one byte it would
    // stop there forever.
    ++in;
    --inLeft;
  }
  // Stateful charsets may owe a closing shift sequence.
  for (;;) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t result = iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
    used = out.size() - outLeft;
    if (result == static_cast<size_t>(-1) && errno == E2BIG) {
      room(out.size() - used + 1);
      continue;
    }
    break;
  }
  iconv_close(converter);
  // Drops the unused zero bytes behind the converted text.
  out.resize(used);
  return out;
}

}  // namespace kribble
