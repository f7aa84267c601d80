// String and StringW: 8-bit and UTF-16 text values owning one block from heap 4.
//  - `data` is always a valid NUL-terminated text: either an owned block or the class's
//    shared empty text, which is never freed. Every release tests for the shared text.
//  - A null text is the empty text.
//  - When heap 4 cannot give a block (or memory is not up) the string becomes the
//    shared empty text (length 0); appends that cannot get a block leave the string
//    as it was. Nothing throws.
//  - A string belongs to one thread; only the heap calls lock.
//  - Results: equals 1 / 0; nothing else fails visibly (see the no-memory rule above).
#pragma once

#include <cstdint>

class String {
public:
  String();
  // Copies `text` into a fresh block; a null text gives a freshly allocated empty text.
  explicit String(const char* text);
  String(const String& other);
  String& operator=(const String& other);
  virtual ~String();

  // Replaces the text (which may point into this string's own text).
  void assign(const char* text);
  // 1 when the texts are equal byte for byte, else 0. Null compares as "".
  int32_t equals(const char* text) const;
  // Appends; appending a string to itself doubles it. An empty right side changes
  // nothing and allocates nothing.
  void append(const String& other);
  void append(const char* text);
  // Appends the decimal text of `value` (with '-' when negative).
  void appendInt(int32_t value);

  // True when `data` is the shared empty text.
  bool isShared() const;
  static const char* sharedEmpty();

  int32_t length;
  char* data;
};

class StringW {
public:
  StringW();
  explicit StringW(const char16_t* text);
  // Each byte (0-255) becomes one unit of the same value.
  explicit StringW(const char* text);
  // The decimal text of `value`.
  explicit StringW(int value);
  StringW(const StringW& other);
  explicit StringW(const String& other);
  StringW& operator=(const StringW& other);
  virtual ~StringW();

  void assign(const char16_t* text);
  // Releases the text and allocates a fresh one-unit block holding the terminator.
  void clear();
  void reset();
  void appendChar(char16_t unit);
  void append(const char16_t* text);
  void append(const char* text);
  void append(const StringW& other);
  void appendInt(int32_t value);
  // Replaces the text with the formatted result (wideFormatV conventions), made in a
  // buffer of STRINGW_FORMAT_UNITS: a longer result is cut to 255 units. A null format,
  // a malformed one, or an empty result gives the shared empty text.
  void format(const char16_t* formatText, ...);

  bool isShared() const;
  static const char16_t* sharedEmpty();

  int32_t length;
  char16_t* data;
};

constexpr int32_t STRINGW_FORMAT_UNITS = 256;
