// Splitting of SDK script lines into words, with the rest of the line kept for free text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/result.hpp"

namespace kribble {

class ScriptWords {
 public:
  explicit ScriptWords(std::string_view line) : rest_(line) {}

  // The next word (text up to a space); empty at the end of the line.
  std::string_view Next();
  // Everything not read yet, without leading and trailing spaces.
  std::string_view Rest() const;
  bool AtEnd() const { return Rest().empty(); }

  // Readers of typed words; the error names what was expected.
  static Result<int> ToInt(std::string_view word, std::string_view what);
  static Result<bool> ToBool(std::string_view word, std::string_view what);
  // `""` stands for an empty text, which a word cannot hold otherwise.
  static std::string ToText(std::string_view word) { return word == "\"\"" ? std::string() : std::string(word); }

 private:
  std::string_view rest_;
};

}  // namespace kribble
