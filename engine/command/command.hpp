// The command layer under the driver and the local SDKs' scripts: a command line split into words,
// typed words read with an error that names the argument, a table of named verbs with their usage
// lines, and JSON read and written with one set of settings.
#pragma once

#include <json/value.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/result.hpp"

namespace kribble {

bool IsCommandSpace(char c);
std::string_view TrimSpaces(std::string_view text);
// Every word of a line (text between spaces).
std::vector<std::string> SplitWords(std::string_view line);

// Reads a line word by word; what has not been read yet stays available as free text, so that a
// last argument can be the rest of the line.
class CommandWords {
 public:
  explicit CommandWords(std::string_view line) : rest_(line) {}

  // The next word; empty at the end of the line.
  std::string_view Next();
  // Everything not read yet, without leading and trailing spaces.
  std::string_view Rest() const { return TrimSpaces(rest_); }
  bool AtEnd() const { return Rest().empty(); }

 private:
  std::string_view rest_;
};

// Numbers as a whole word: nothing before or after, finite.
std::optional<double> ParseNumber(std::string_view word);
std::optional<long> ParseCount(std::string_view word);  // 0 or more
std::optional<int> ParseInt(std::string_view word);

// The same with an error that names what was expected (`what` is the argument's name).
Result<double> ReadNumber(std::string_view word, std::string_view what);
Result<int> ReadInt(std::string_view word, std::string_view what);
Result<bool> ReadBool(std::string_view word, std::string_view what);
// `""` stands for an empty text, which a word cannot hold otherwise.
std::string ReadText(std::string_view word);

// Between `least` and `most` words and then the end of the line; otherwise Error{error}.
Result<std::vector<std::string_view>> ReadWords(CommandWords& words, size_t least, size_t most, std::string_view error);
// Nothing left on the line; otherwise Error{error}.
Status ExpectEnd(const CommandWords& words, std::string_view error);
// The error of words that do not fit a usage line: "usage: LINE".
std::string UsageError(std::string_view usage);

// Compact JSON on one line, UTF-8 kept (log lines, request bodies).
std::string JsonText(const Json::Value& value);
// The same with numbers to 7 significant digits, as driver lines carry them.
std::string JsonReplyText(const Json::Value& value);
// Parses one JSON value strictly (nothing after it); too deep a nesting is an error like any other.
Result<Json::Value> ParseJsonText(std::string_view text);
// Text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// Every verb has this shape: it acts on its targets (the driver's verbs capture theirs), reads the
// words after its name and has its own usage line at hand for errors.
template <class Out, class... Target>
using VerbHandler = std::function<Out(Target&... target, CommandWords& words, std::string_view usage)>;

// Verbs by name, in the order they were added, each with its usage line.
template <class Handler>
class CommandTable {
 public:
  struct Entry {
    std::string name;
    std::string usage;
    Handler handler;
  };

  CommandTable() = default;
  // A fixed table: its rows go in as Add would take them, one after the other.
  CommandTable(std::initializer_list<Entry> rows) {
    for (const Entry& row : rows) Add(row.name, row.usage, row.handler);
  }

  // A later verb of the same name replaces the earlier one in its place.
  void Add(std::string name, std::string usage, Handler handler) {
    for (Entry& e : entries_) {
      if (e.name == name) {
        e = Entry{std::move(name), std::move(usage), std::move(handler)};
        return;
      }
    }
    entries_.push_back(Entry{std::move(name), std::move(usage), std::move(handler)});
  }
  const Entry* Find(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
    return it == entries_.end() ? nullptr : &*it;
  }
  const std::vector<Entry>& entries() const { return entries_; }
  // The sub-command `what` of a family of verbs (`push receive`), or an error that lists them.
  Result<const Entry*> Lookup(std::string_view family, std::string_view what) const {
    if (what.empty()) return Error{std::string(family) + " needs " + NameList()};
    if (const Entry* entry = Find(what)) return entry;
    return Error{"unknown " + std::string(family) + " command \"" + std::string(what) + "\"; use " + NameList()};
  }
  // "a, b or c"
  std::string NameList() const {
    std::string list;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i) list += i + 1 == entries_.size() ? " or " : ", ";
      list += entries_[i].name;
    }
    return list;
  }
  // The usage line of a family as one verb: "push a|b|c ...".
  std::string Synopsis(std::string_view family) const {
    std::string line(family);
    for (size_t i = 0; i < entries_.size(); ++i) line += (i ? "|" : " ") + entries_[i].name;
    return line + " ...";
  }

 private:
  std::vector<Entry> entries_;
};

// Runs a line of a family of verbs (`receive {...}` of `push`): the first word picks the verb, which
// gets the rest of the line and its usage line with the family's name in front.
template <class Handler, class... Target>
auto RunFamilyVerb(const CommandTable<Handler>& table, std::string_view family, std::string_view line,
                   Target&... target) -> std::invoke_result_t<const Handler&, Target&..., CommandWords&, std::string_view> {
  CommandWords words(line);
  const auto* verb = TRY(table.Lookup(family, words.Next()));
  return verb->handler(target..., words, std::string(family) + " " + verb->usage);
}

}  // namespace kribble
