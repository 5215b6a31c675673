/*
 * Turns command lines and JSON text into typed values and back. Words are cut as views from the
 * front of a line; the whole-word parsers turn them into optionals, and the Read functions turn an
 * empty optional into an error naming the argument. JSON goes out through writers kept per thread
 * and comes in through a strict reader made for each call. Text of unknown encoding can be
 * repaired on its own by the UTF-8 code, which the JSON functions do not call.
 */
#include "engine/command/command.hpp"

#include <json/reader.h>
#include <json/writer.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

namespace kribble {

namespace {

// Deeper JSON than this is refused before it reaches code that walks it recursively.
constexpr int kJsonDepthLimit = 256;

// from_chars takes no plus sign; a command line may well write one.
std::string_view WithoutPlus(std::string_view word) {
  // "+5" becomes "5", but "+-5" and "++5" keep their plus so that from_chars refuses them;
  // stripping it would let "+-5" pass as -5.
  if (word.size() > 1 && word.front() == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
  return word;
}

template <class T>
std::optional<T> ParseWhole(std::string_view word) {
  word = WithoutPlus(word);
  T value{};
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Stopping short of the end refuses "12px", and a value too large for T comes back as an error
  // code, so nothing is cut or wrapped.
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

Json::StreamWriterBuilder CompactWriter() {
  Json::StreamWriterBuilder b;
  b["indentation"] = "";
  b["emitUTF8"] = true;
  return b;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  // Plain char may be signed, and then bytes from 0x80 up would compare as negative.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;  // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;  // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    // A continuation byte with no lead, or a byte that never starts a valid sequence (C0, C1, F5
    // and up).
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end of a text cut off
  // mid-sequence.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

bool IsCommandSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && IsCommandSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsCommandSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  CommandWords reader(line);
  // A word is never empty, so an empty view can only mean the end of the line.
  for (std::string_view w = reader.Next(); !w.empty(); w = reader.Next()) words.emplace_back(w);
  return words;
}

// The returned view points into the text the reader was made from, which must outlive it. At the
// end of the line start and end both equal the size, and the result is empty however often this is
// called.
std::string_view CommandWords::Next() {
  size_t start = 0;
  while (start < rest_.size() && IsCommandSpace(rest_[start])) ++start;
  size_t end = start;
  while (end < rest_.size() && !IsCommandSpace(rest_[end])) ++end;
  std::string_view word = rest_.substr(start, end - start);
  rest_.remove_prefix(end);
  return word;
}

std::optional<double> ParseNumber(std::string_view word) {
  auto value = ParseWhole<double>(word);
  // from_chars also reads "inf" and "nan" as doubles; they are refused here.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<long> ParseCount(std::string_view word) {
  auto value = ParseWhole<long>(word);
  if (!value || *value < 0) return std::nullopt;
  return value;
}

// "3.0" is refused, as integer parsing stops at the point and leaves part of the word unread.
std::optional<int> ParseInt(std::string_view word) { return ParseWhole<int>(word); }

Result<double> ReadNumber(std::string_view word, std::string_view what) {
  if (auto value = ParseNumber(word)) return *value;
  return Error{std::string(what) + " must be a number, not \"" + std::string(word) + "\""};
}

Result<int> ReadInt(std::string_view word, std::string_view what) {
  if (auto value = ParseInt(word)) return *value;
  return Error{std::string(what) + " must be an integer, not \"" + std::string(word) + "\""};
}

Result<bool> ReadBool(std::string_view word, std::string_view what) {
  if (word == "true") return true;
  if (word == "false") return false;
  return Error{std::string(what) + " must be true or false, not \"" + std::string(word) + "\""};
}

// Only the exact two-character word is special; quotes around other text stay part of it.
std::string ReadText(std::string_view word) { return word == "\"\"" ? std::string() : std::string(word); }

Result<std::vector<std::string_view>> ReadWords(CommandWords& words, size_t least, size_t most, std::string_view error) {
  std::vector<std::string_view> out;
  while (out.size() < most) {
    std::string_view word = words.Next();
    if (word.empty()) break;
    out.push_back(word);
  }
  // The loop stops at `most` without looking further, so AtEnd catches the surplus: with `most` 2,
  // "a b c" yields two words and then the error. Words already read stay consumed either way.
  if (out.size() < least || !words.AtEnd()) return Error{std::string(error)};
  return out;
}

Status ExpectEnd(const CommandWords& words, std::string_view error) {
  if (!words.AtEnd()) return Error{std::string(error)};
  return Status::Ok();
}

std::string UsageError(std::string_view usage) { return "usage: " + std::string(usage); }

namespace {

// A writer and its stream kept per thread: making them for every value cost more than writing it
// (a log line's entry writes a dozen values).
class KeptWriter {
 public:
  explicit KeptWriter(const Json::StreamWriterBuilder& builder) : writer_(builder.newStreamWriter()) {}
  std::string Write(const Json::Value& value) {
    // str() drops the old text while clear() resets the error flags; a stream left in a failed
    // state would write nothing from then on.
    out_.str(std::string());
    out_.clear();
    writer_->write(value, &out_);
    return std::move(out_).str();
  }

 private:
  std::unique_ptr<Json::StreamWriter> writer_;
  std::ostringstream out_;
};

}  // namespace

std::string JsonText(const Json::Value& value) {
  static const Json::StreamWriterBuilder builder = CompactWriter();
  thread_local KeptWriter kept(builder);
  return kept.Write(value);
}

std::string JsonReplyText(const Json::Value& value) {
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder b = CompactWriter();
    // One third is written as 0.3333333.
    b["precision"] = 7;
    return b;
  }();
  thread_local KeptWriter kept(builder);
  return kept.Write(value);
}

Result<Json::Value> ParseJsonText(std::string_view text) {
  static const Json::CharReaderBuilder builder = [] {
    Json::CharReaderBuilder b;
    // Fills in a whole set of settings, a stack limit among them, so the overrides have to follow
    // it.
    Json::CharReaderBuilder::strictMode(&b.settings_);
    b["failIfExtra"] = true;
    b["stackLimit"] = kJsonDepthLimit;
    return b;
  }();
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
      while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) errors.pop_back();
      return Error{"invalid JSON: " + errors};
    }
  } catch (const std::exception&) {
    // The reader throws where the nesting passes its stack limit.
    return Error{"invalid JSON: nested more than " + std::to_string(kJsonDepthLimit) + " levels deep"};
  }
  return value;
}

// Valid sequences are copied whole and broken ones shrink to one mark each: in "a", E2, 82, "z"
// the lead E2 expects three bytes, 82 fits and "z" does not, so the two bytes become one U+FFFD
// and "z" is kept.
std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8SequenceAt(text, i);
    if (n) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    // One replacement for the longest start of a sequence that could have been valid.
    out += "\xEF\xBF\xBD";
    size_t skip = 1;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // Stray continuation bytes and impossible leads expect 1, so they are replaced one by one.
    size_t expected = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
    while (skip < expected && i + skip < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[i + skip]);
      if (next < 0x80 || next > 0xBF) break;
      // The second byte's narrower ranges still end the subpart where it could not continue.
      if (skip == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) ||
                        (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F)))
        break;
      ++skip;
    }
    // At least 1, so the loop always moves on.
    i += skip;
  }
  return out;
}

}  // namespace kribble
