// The word reader of the generators' sources: comments that do not eat colours, quoted
// words, and the mistakes it names with their line.
#include <gtest/gtest.h>

#include "tools/toolsupport/tool_words.h"

namespace {

using toolsupport::ToolLine;

// Splits short texts with toolSplitWords and compares either the resulting lines or the single
// error message. wordsOf flattens a line into strings and puts Q: before a quoted word, so a
// quoted and a bare word with the same text do not compare equal. Lines that hold no word produce
// no entry, which is why line numbers are checked apart from positions in the list.
std::vector<std::string> wordsOf(const ToolLine& line) {
  std::vector<std::string> out;
  for (const auto& w : line.words) out.push_back((w.quoted ? "Q:" : "") + w.text);
  return out;
}

TEST(ToolWords, SplitsWordsAndKeepsLineNumbers) {
  struct Row {
    const char* text;
    std::vector<std::vector<std::string>> lines;
    // Runs parallel to lines and counts from 1. The text "\n\n  x  \n" gives one entry with number
    // 3, as the blank lines count but yield nothing.
    std::vector<int> numbers;
  };
  const Row rows[] = {
      {"a b\tc\n", {{"a", "b", "c"}}, {1}},
      {"\n\n  x  \n", {{"x"}}, {3}},
      {"a #FF8040 b", {{"a", "#FF8040", "b"}}, {1}},          // a colour is a word
      {"a # note\n# whole line\nb#c", {{"a"}, {"b#c"}}, {1, 3}},  // '#' alone starts a comment
      {"a #", {{"a"}}, {1}},
      {"x \"two words\" y", {{"x", "Q:two words", "y"}}, {1}},
      {"\"\"", {{"Q:"}}, {1}},                                 // an empty quoted word
      {"\"a \\\"b\\\" \\\\ c\\nd\"", {{"Q:a \"b\" \\ c\nd"}}, {1}},
      {"\"# not a comment\" z", {{"Q:# not a comment", "z"}}, {1}},
      {"a\r\nb\r\n", {{"a"}, {"b"}}, {1, 2}},
      {"last line without break", {{"last", "line", "without", "break"}}, {1}},
  };
  for (const Row& row : rows) {
    std::vector<ToolLine> lines;
    std::string error;
    ASSERT_TRUE(toolsupport::toolSplitWords(row.text, "f.txt", lines, error)) << row.text << ": " << error;
    // Has to be an ASSERT, because the loop below uses the result's size to index the row's
    // expected lines and numbers.
    ASSERT_EQ(lines.size(), row.lines.size()) << row.text;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(wordsOf(lines[i]), row.lines[i]) << row.text;
      EXPECT_EQ(lines[i].number, row.numbers[i]) << row.text;
    }
  }
}

TEST(ToolWords, NamesTheFileAndLineOfEachMistake) {
  struct Row {
    // A std::string, since one row has a NUL inside its text. A C string would end there; the
    // explicit length 6 keeps the byte and the letter after it.
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {"ok\n\"open", "f.txt:2: a quoted word is not closed"},
      {"\"a\"b", "f.txt:1: a closing quote must end its word"},
      {"\"a\\t\"", "f.txt:1: unknown escape \\t in a quoted word"},
      {"\"a\\", "f.txt:1: a backslash ends the line inside a quoted word"},
      {std::string("a\n\nb\0c", 6), "f.txt:3: holds a NUL byte"},
  };
  for (const Row& row : rows) {
    std::vector<ToolLine> lines;
    std::string error;
    EXPECT_FALSE(toolsupport::toolSplitWords(row.text, "f.txt", lines, error)) << row.text;
    // The whole message is compared, including the file name passed in and the line of the
    // mistake: an open quote in the second line reports f.txt:2.
    EXPECT_EQ(error, row.message) << row.text;
  }
}

}  // namespace
