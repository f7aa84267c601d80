// Line-and-word reading of the generators' readable sources (recipes, art lists).
//
// - Lines end at '\n'; a '\r' before it is dropped. A NUL byte is refused.
// - Words are separated by spaces and tabs.
// - A '#' that starts a word and stands alone (followed by white space or the line's end)
//   starts a comment, so "#FF8040" is a word and "# note" is a comment.
// - A word in double quotes may hold spaces; inside it \" is a quote, \\ a backslash and
//   \n a line break. The quotes are not part of the word, and the word is marked quoted.
#pragma once

#include <string>
#include <vector>

namespace toolsupport {

struct ToolWord {
  std::string text;
  bool quoted = false;
};

struct ToolLine {
  int number = 0;  // 1-based
  std::vector<ToolWord> words;
};

// Splits text into its lines that hold words (empty and comment-only lines are left out).
// false with error "file:line: reason" for a NUL byte, an unterminated quote, an unknown
// escape, or a quote that does not end its word.
bool toolSplitWords(const std::string& text, const std::string& file, std::vector<ToolLine>& out, std::string& error);

}  // namespace toolsupport
