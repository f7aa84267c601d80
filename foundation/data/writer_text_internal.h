// Text reading shared by the data tree and string table writers' parsers.
#pragma once

#include <string>

// Value of one hexadecimal digit, -1 for any other character.
inline int writerHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lines of a source text in order, each without its '\n' and one trailing '\r'.
// A text ending in '\n' yields a last, empty line; an empty text yields one empty line.
class WriterTextLines {
 public:
  explicit WriterTextLines(const std::string& source) : source_(source) {}

  // The next line into *line; false once past the end.
  bool next(std::string* line) {
    if (start_ > source_.size()) return false;
    size_t end = source_.find('\n', start_);
    if (end == std::string::npos) end = source_.size();
    *line = source_.substr(start_, end - start_);
    start_ = end + 1;
    ++number_;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
  }
  // 1-based number of the line last returned.
  int number() const { return number_; }

 private:
  const std::string& source_;
  size_t start_ = 0;
  int number_ = 0;
};
