// The command layer: words, the rest of a line, typed words, the verb table and JSON in and out.
#include "engine/command/command.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kribble {
namespace {

// Tests the command layer from the bottom up: cutting a line into words, turning a word into a
// typed value, finding a verb in a table, running it, and reading and writing JSON. A word reader
// keeps its place in the line, so the order of calls on it matters. The plain parsers just fail,
// while their "Read" counterparts return an error that names the argument. RunFamilyVerb joins the
// pieces: it takes the first word, looks up the verb and hands its handler the remaining words
// with the usage line.
TEST(CommandWords, WordsAndTheRestOfTheLine) {
  CommandWords words("  push   receive {\"body\": \"a  b\"}  \t");
  EXPECT_EQ(words.Next(), "push");
  EXPECT_EQ(words.Next(), "receive");
  // Rest trims the blanks at both ends and does not advance, so the Next calls below start from
  // the same place. They split on blanks alone and cut through the quoted text.
  EXPECT_EQ(words.Rest(), "{\"body\": \"a  b\"}") << "inner spaces of the rest are kept";
  EXPECT_FALSE(words.AtEnd());
  EXPECT_EQ(words.Next(), "{\"body\":");
  EXPECT_EQ(words.Next(), "\"a");
  EXPECT_EQ(words.Next(), "b\"}");
  EXPECT_TRUE(words.AtEnd());
  // Past the end Next gives an empty word instead of failing.
  EXPECT_EQ(words.Next(), "");
  EXPECT_EQ(SplitWords(" a\tb  c \r\n"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SplitWords(" \t ").empty());
}

TEST(CommandWords, TypedWordsNameTheArgumentWhenTheyAreWrong) {
  EXPECT_EQ(ParseNumber("2.5"), 2.5);
  EXPECT_EQ(ParseNumber("+3"), 3.0);
  EXPECT_EQ(ParseCount("12"), 12);
  EXPECT_EQ(ParseInt("-7"), -7);
  // The whole word must be one finite number: "1x" leaves a tail, "1e999" overflows, and a leading
  // blank is refused. A single plus sign is accepted, a second sign is not.
  for (const char* bad : {"", "x", "1x", "inf", "nan", "1e999", " 1", "++1", "+-1"}) {
    EXPECT_FALSE(ParseNumber(bad)) << bad;
  }
  // A count is a whole number from zero up; the twenty nines are too large even for 64 bits.
  for (const char* bad : {"-1", "1.5", "99999999999999999999", ""}) EXPECT_FALSE(ParseCount(bad)) << bad;
  // One more than the largest 32-bit integer, 2147483647.
  EXPECT_FALSE(ParseInt("2147483648"));

  EXPECT_EQ(ReadNumber("zz", "the timeout").error(), "the timeout must be a number, not \"zz\"");
  EXPECT_EQ(ReadInt("3.5", "the error code").error(), "the error code must be an integer, not \"3.5\"");
  EXPECT_EQ(ReadBool("yes", "FIRST").error(), "FIRST must be true or false, not \"yes\"");
  EXPECT_TRUE(*ReadBool("true", "FIRST"));
  // Splitting on blanks cannot produce an empty word in mid-line, so two quote marks are how an
  // empty text is typed.
  EXPECT_EQ(ReadText("\"\""), "");
  EXPECT_EQ(ReadText("word"), "word");
}

TEST(CommandTable, KeepsOrderReplacesByNameAndListsNames) {
  CommandTable<std::function<int()>> table;
  table.Add("one", "one N", [] { return 1; });
  table.Add("two", "two", [] { return 2; });
  table.Add("three", "three", [] { return 3; });
  // Adding a name again replaces the handler and usage in the old position: the table still has
  // three entries and "two" stays second.
  table.Add("two", "two M", [] { return 22; });
  ASSERT_EQ(table.entries().size(), 3u);
  EXPECT_EQ(table.entries()[1].usage, "two M");
  EXPECT_EQ(table.Find("two")->handler(), 22);
  EXPECT_EQ(table.Find("four"), nullptr);
  EXPECT_EQ(table.NameList(), "one, two or three");
}

TEST(CommandTable, BuiltFromRowsIsTheTableAddBuilds) {
  // The fourth row repeats a name, so it must overwrite the second row just as a repeated Add
  // does.
  const CommandTable<std::function<int()>> table{
      {"one", "one N", [] { return 1; }},
      {"two", "two", [] { return 2; }},
      {"three", "three", [] { return 3; }},
      {"two", "two M", [] { return 22; }},
  };
  ASSERT_EQ(table.entries().size(), 3u);
  EXPECT_EQ(table.entries()[1].usage, "two M");
  EXPECT_EQ(table.Find("two")->handler(), 22);
  EXPECT_EQ(table.Find("three")->handler(), 3);
  EXPECT_EQ(table.NameList(), "one, two or three");
  EXPECT_EQ(table.Lookup("push", "four").error(), "unknown push command \"four\"; use one, two or three");
}

TEST(CommandVerbs, ReadWordsTakesACountOfWordsAndThenTheEndOfTheLine) {
  struct Case {
    const char* line;
    size_t least, most;
    std::vector<std::string_view> words;  // empty: the error
  };
  // The two numbers are the least and most words allowed. Too few, too many and an empty line all
  // give back the caller's usage text as the error.
  const std::vector<Case> cases = {
      {"a b", 2, 2, {"a", "b"}}, {" a ", 1, 2, {"a"}}, {"a b", 1, 2, {"a", "b"}},
      {"a", 2, 2, {}},           {"a b c", 1, 2, {}},  {"", 1, 1, {}},
  };
  for (const Case& c : cases) {
    CommandWords words(c.line);
    auto read = ReadWords(words, c.least, c.most, "usage: x");
    if (c.words.empty()) {
      ASSERT_FALSE(read) << c.line;
      EXPECT_EQ(read.error(), "usage: x");
    } else {
      ASSERT_TRUE(read) << c.line << ": " << read.error();
      EXPECT_EQ(*read, c.words) << c.line;
    }
  }
  CommandWords words("one two");
  words.Next();
  // "two" is still unread here, so the check fails with the given message; once it has been read,
  // the same check passes and its message is not used.
  EXPECT_EQ(ExpectEnd(words, "one takes nothing more").error(), "one takes nothing more");
  words.Next();
  EXPECT_TRUE(ExpectEnd(words, "unused"));
  EXPECT_EQ(UsageError("push token none|VALUE"), "usage: push token none|VALUE");
}

TEST(CommandVerbs, AFamilyRunsItsVerbWithTheFamilysUsageLineAndNamesItselfInTheSynopsis) {
  using Verb = VerbHandler<Status, std::string>;
  const CommandTable<Verb> table{
      {"say", "say TEXT", [](std::string& out, CommandWords& words, std::string_view) {
         // Taking the rest of the line instead of words keeps the two spaces in "hello  there".
         out = words.Rest();
         return Status::Ok();
       }},
      {"count", "count N", [](std::string& out, CommandWords& words, std::string_view usage) -> Status {
         // With a wrong number of words TRY leaves the handler with the usage error. The usage
         // line arrives with the family's name in front, so "count N" is reported as "toy count
         // N".
         auto w = TRY(ReadWords(words, 1, 1, UsageError(usage)));
         out = std::string(w[0]);
         return Status::Ok();
       }},
  };
  EXPECT_EQ(table.Synopsis("toy"), "toy say|count ...");
  std::string out;
  ASSERT_TRUE(RunFamilyVerb(table, "toy", " say  hello  there ", out));
  EXPECT_EQ(out, "hello  there");
  // Three different failures: a known verb with wrong words gives its usage, an unknown verb gets
  // the list of names, and an empty line is told what is needed.
  EXPECT_EQ(RunFamilyVerb(table, "toy", "count 1 2", out).error(), "usage: toy count N");
  EXPECT_EQ(RunFamilyVerb(table, "toy", "shout", out).error(), "unknown toy command \"shout\"; use say or count");
  EXPECT_EQ(RunFamilyVerb(table, "toy", "", out).error(), "toy needs say or count");
}

TEST(CommandJson, ParsesStrictlyAndRefusesDeepNestingWithAnError) {
  EXPECT_EQ((*ParseJsonText("{\"a\":[1,2]}"))["a"][1].asInt(), 2);
  EXPECT_FALSE(ParseJsonText("{\"a\":1} extra"));
  EXPECT_FALSE(ParseJsonText("{'a':1}"));
  // The limit lies between the 200 levels accepted below and the 300 refused here. At 100000
  // levels the parser must still return an error and not run out of stack.
  for (int depth : {300, 1000, 100000}) {
    std::string deep = std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
    auto parsed = ParseJsonText(deep);
    ASSERT_FALSE(parsed) << depth;
    EXPECT_NE(parsed.error().find("nested more than"), std::string::npos) << parsed.error();
    std::string objects;
    // Objects count as nesting too: depth openings, the value 1, then as many closing braces.
    for (int i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(static_cast<size_t>(depth), '}');
    EXPECT_FALSE(ParseJsonText(objects)) << depth;
  }
  std::string fine = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(ParseJsonText(fine));
}

TEST(CommandJson, WritersAreCompactAndRepliesCarrySevenDigits) {
  Json::Value v(Json::objectValue);
  // JsonText writes 17 digits, enough to read the same double back, while a reply is cut to seven.
  // Keys come out in sorted order, so "s" precedes "t" though it was set later.
  v["t"] = 1.0 / 3.0;
  v["s"] = "é";
  EXPECT_EQ(JsonText(v), "{\"s\":\"é\",\"t\":0.33333333333333331}");
  EXPECT_EQ(JsonReplyText(v), "{\"s\":\"é\",\"t\":0.3333333}");
}

TEST(CommandJson, InvalidUtf8BecomesReplacementCharacters) {
  // The UTF-8 bytes of U+FFFD, the replacement character.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  // A valid start that breaks off counts as one replacement; bytes that cannot begin or continue a
  // character get one each. So E2 82 before "A" gives one, but ED A0 80 gives three, as A0 may not
  // follow ED. Some literals are split in two because a hex escape would otherwise take in the
  // letter after it.
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC3", r},                              // cut short at the end
      {"\xE2\x82" "A", r + "A"},                // a truncated sequence is one replacement
      {"\xC0\xAF", r + r},                      // overlong lead bytes are never valid
      {"\xE0\x80\x80", r + r + r},              // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},              // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},      // past U+10FFFF
      {"\x80\x80", r + r},                      // lone continuation bytes
      {"\xF0\x9F\x98", r},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kribble
