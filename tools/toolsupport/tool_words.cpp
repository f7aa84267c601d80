/*
 * Splits text in one forward pass: the outer loop cuts out a line, the inner one walks it by index
 * and collects words. The first error ends the whole call, and out then still holds the lines
 * finished before it.
 */
#include "tools/toolsupport/tool_words.h"

namespace toolsupport {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool toolSplitWords(const std::string& text, const std::string& file, std::vector<ToolLine>& out, std::string& error) {
  out.clear();
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    ++number;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(pos, end - pos);
    // Steps over the '\n'; without a final one this passes text.size() and ends the loop. A final
    // '\n' adds no extra line.
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const auto fail = [&](const std::string& what) {
      error = file + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (raw.find('\0') != std::string::npos) return fail("holds a NUL byte");
    ToolLine line;
    line.number = number;
    size_t i = 0;
    while (i < raw.size()) {
      if (isBlank(raw[i])) {
        ++i;
        continue;
      }
      // Reached only at the start of a word, so the '#' in "a#" is plain text.
      if (raw[i] == '#' && (i + 1 == raw.size() || isBlank(raw[i + 1]))) break;
      ToolWord word;
      if (raw[i] == '"') {
        word.quoted = true;
        ++i;
        bool closed = false;
        while (i < raw.size()) {
          const char c = raw[i++];
          if (c == '"') {
            closed = true;
            break;
          }
          if (c != '\\') {
            word.text += c;
            continue;
          }
          // i is already past the backslash, so this guards the read of the escaped character.
          if (i == raw.size()) return fail("a backslash ends the line inside a quoted word");
          const char e = raw[i++];
          if (e == '"' || e == '\\') word.text += e;
          else if (e == 'n') word.text += '\n';
          else return fail(std::string("unknown escape \\") + e + " in a quoted word");
        }
        if (!closed) return fail("a quoted word is not closed");
        // Refuses "a"b, which would otherwise split into two words with no blank between them.
        if (i < raw.size() && !isBlank(raw[i])) return fail("a closing quote must end its word");
      } else {
        while (i < raw.size() && !isBlank(raw[i])) word.text += raw[i++];
      }
      // An empty pair of quotes also gets here and counts as a word with empty text.
      line.words.push_back(std::move(word));
    }
    if (!line.words.empty()) out.push_back(std::move(line));
  }
  return true;
}

}  // namespace toolsupport
