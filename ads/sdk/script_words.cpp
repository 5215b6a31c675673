/*
 * Walks through a line by shrinking a view of its unread part. Words and the rest are views into
 * the caller's text, not copies, so that text must outlive them.
 */
#include "ads/sdk/script_words.hpp"

#include <charconv>

namespace kribble {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string_view ScriptWords::Next() {
  size_t start = 0;
  while (start < rest_.size() && IsSpace(rest_[start])) ++start;
  size_t end = start;
  while (end < rest_.size() && !IsSpace(rest_[end])) ++end;
  std::string_view word = rest_.substr(start, end - start);
  // The space after the word stays in rest_ and is skipped by the next call.
  rest_.remove_prefix(end);
  return word;
}

std::string_view ScriptWords::Rest() const {
  std::string_view r = rest_;
  while (!r.empty() && IsSpace(r.front())) r.remove_prefix(1);
  while (!r.empty() && IsSpace(r.back())) r.remove_suffix(1);
  return r;
}

Result<int> ScriptWords::ToInt(std::string_view word, std::string_view what) {
  int value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up: "12x" stops at the x and is refused, as are an empty word and
  // a number too large for int.
  if (word.empty() || ec != std::errc() || end != word.data() + word.size()) {
    return Error{std::string(what) + " must be an integer, not \"" + std::string(word) + "\""};
  }
  return value;
}

Result<bool> ScriptWords::ToBool(std::string_view word, std::string_view what) {
  if (word == "true") return true;
  if (word == "false") return false;
  return Error{std::string(what) + " must be true or false, not \"" + std::string(word) + "\""};
}

}  // namespace kribble
