// Text reading shared by the data tree and string table writers' parsers.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

// Value of one hexadecimal digit, -1 for any other character.
inline int writerHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole word as a number: decimal, or hexadecimal after "0x"/"0X", either with an
// optional '-' (never '+'); nothing else in the word (no spaces, no NUL, no sign of its
// own after the prefix). A leading zero is decimal ("010" is 10). false when the word is
// no such number or lies outside [lo, hi]; *out untouched then.
inline bool writerParseInt(const std::string& word, int64_t lo, int64_t hi, int64_t* out) {
  const char* p = word.data();
  const char* end = p + word.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  int base = 10;
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (p == end || *p == '-' || *p == '+') return false;
  uint64_t magnitude = 0;
  const auto [stop, ec] = std::from_chars(p, end, magnitude, base);
  if (ec != std::errc() || stop != end) return false;
  if (magnitude > (uint64_t{1} << 63)) return false;
  const int64_t v = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if ((!negative && magnitude > uint64_t(INT64_MAX)) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A whole word as a finite float: optional '-', digits with an optional point and
// exponent; no '+', no spaces, no NUL, no "inf" or "nan". false otherwise (*out untouched).
inline bool writerParseFloat(const std::string& word, float* out) {
  const char* p = word.data();
  const char* end = p + word.size();
  if (p == end || *p == '+') return false;
  float v = 0;
  const auto [stop, ec] = std::from_chars(p, end, v);
  if (ec != std::errc() || stop != end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The lines of a source text in order, each without its '\n' and one trailing '\r'.
// A text ending in '\n' yields a last, empty line; an empty text yields one empty line.
// A UTF-8 byte-order mark at the very start is not part of the first line.
class WriterTextLines {
 public:
  explicit WriterTextLines(const std::string& source)
      : source_(source), start_(source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0) {}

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
  size_t start_;
  int number_ = 0;
};
