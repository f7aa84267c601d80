// String and StringW.

#include "foundation/text/string.h"

#include <cstdarg>
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/text/text.h"

namespace {

char g_emptyNarrow[1] = {0};
char16_t g_emptyWide[1] = {0};

// A block of n + 1 units from heap 4, or null (for n beyond int32 as well).
template <typename Unit>
Unit* allocateUnits(size_t n) {
  // With INT32_MAX itself refused, n + 1 still fits an int32, and callers can store n in the int32
  // length without a check of their own.
  if (n >= static_cast<size_t>(INT32_MAX)) return nullptr;
  return static_cast<Unit*>(heapAlloc(HEAP_SYSTEM_SLOW, (n + 1) * sizeof(Unit)));
}

// Null and the shared empty text are passed over, so callers release their old data without
// testing it first.
template <typename Unit>
void releaseUnits(Unit* data, const Unit* shared) {
  if (data && data != shared) heapFree(HEAP_SYSTEM_SLOW, data);
}

// A fresh block holding units[0..n) and a terminator, or null.
template <typename Unit>
Unit* copyUnits(const Unit* units, size_t n) {
  // An empty text still gets a block of one unit, so a string built from "" is not shared unless
  // the allocation fails.
  Unit* block = allocateUnits<Unit>(n);
  if (!block) return nullptr;
  if (n) std::memcpy(block, units, n * sizeof(Unit));
  block[n] = 0;
  return block;
}

// A fresh block holding the bytes widened, or null.
char16_t* widenBytes(const char* bytes, size_t n) {
  char16_t* block = allocateUnits<char16_t>(n);
  if (!block) return nullptr;
  // Each byte becomes one unit with no decoding. The unsigned cast keeps byte 0xE9 at 0x00E9; a
  // signed char would extend it to 0xFFE9.
  for (size_t i = 0; i < n; ++i) block[i] = static_cast<unsigned char>(bytes[i]);
  block[n] = 0;
  return block;
}

// Replaces (length, data) by a block that joins the old text and `extra`. Leaves the
// string unchanged when the block cannot be had. The old block is released only after
// the copy, so `extra` may point into it.
template <typename Unit, typename Extra>
void appendUnits(int32_t& length, Unit*& data, const Unit* shared, const Extra* extra, size_t extraLength) {
  // Nothing to add means no allocation, so a shared string stays shared.
  if (extraLength == 0) return;
  const size_t total = static_cast<size_t>(length) + extraLength;
  // No spare capacity is kept: every append copies the whole text into an exact block. Adding 2
  // units to 3 takes a block of 6, terminator included.
  Unit* block = allocateUnits<Unit>(total);
  if (!block) return;
  if (length) std::memcpy(block, data, static_cast<size_t>(length) * sizeof(Unit));
  for (size_t i = 0; i < extraLength; ++i) {
    if constexpr (sizeof(Extra) == 1)
      block[length + i] = static_cast<unsigned char>(extra[i]);
    else
      block[length + i] = extra[i];
  }
  block[total] = 0;
  releaseUnits(data, shared);
  data = block;
  length = static_cast<int32_t>(total);
}

// Decimal text of an int32 as bytes (at most 11 characters); returns the length.
size_t decimal(int32_t value, char* out) {
  // The longest text, "-2147483648", has 11 characters, which leaves one unit for the terminator.
  char16_t wide[12];
  const int32_t n = wideFromInt(value, wide);
  for (int32_t i = 0; i <= n; ++i) out[i] = static_cast<char>(wide[i]);
  return static_cast<size_t>(n);
}

} // namespace

// [SECTION] String

const char* String::sharedEmpty() { return g_emptyNarrow; }
bool String::isShared() const { return data == g_emptyNarrow; }

String::String() : length(0), data(g_emptyNarrow) {}

// A null text counts as "". If the allocation fails, the string stays as initialised: shared, with
// length 0.
String::String(const char* text) : length(0), data(g_emptyNarrow) {
  const size_t n = text ? std::strlen(text) : 0;
  if (char* block = copyUnits(text ? text : "", n)) {
    data = block;
    length = static_cast<int32_t>(n);
  }
}

// Copies by the stored length, without searching for the terminator.
String::String(const String& other) : length(0), data(g_emptyNarrow) {
  if (char* block = copyUnits(other.data, static_cast<size_t>(other.length))) {
    data = block;
    length = other.length;
  }
}

String& String::operator=(const String& other) {
  // assign would survive self-assignment, since it copies before it releases; the test spares the
  // allocation and the chance of losing the text if that fails.
  if (this != &other) assign(other.data);
  return *this;
}

String::~String() {
  releaseUnits(data, g_emptyNarrow);
  data = g_emptyNarrow;
  length = 0;
}

void String::assign(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  // The copy comes before the release, so text may point into this string. Unlike an append, a
  // failed allocation here empties the string instead of keeping the old text.
  char* block = copyUnits(text ? text : "", n);
  releaseUnits(data, g_emptyNarrow);
  data = block ? block : g_emptyNarrow;
  length = block ? static_cast<int32_t>(n) : 0;
}

// Compares bytes exactly, letter case included; null equals the empty string.
int32_t String::equals(const char* text) const { return std::strcmp(data, text ? text : "") == 0 ? 1 : 0; }

void String::append(const String& other) {
  if (other.length <= 0) return;
  // Appending a string to itself works, "ab" giving "abab": the length is passed by value and the
  // old block is freed last.
  appendUnits(length, data, g_emptyNarrow, other.data, static_cast<size_t>(other.length));
}

void String::append(const char* text) {
  if (!text || !*text) return;
  appendUnits(length, data, g_emptyNarrow, text, std::strlen(text));
}

void String::appendInt(int32_t value) {
  char digits[12];
  const size_t n = decimal(value, digits);
  appendUnits(length, data, g_emptyNarrow, digits, n);
}

// [SECTION] StringW

const char16_t* StringW::sharedEmpty() { return g_emptyWide; }
bool StringW::isShared() const { return data == g_emptyWide; }

StringW::StringW() : length(0), data(g_emptyWide) {}

// The members must be set first because assign releases data; the shared text makes that release
// do nothing.
StringW::StringW(const char16_t* text) : length(0), data(g_emptyWide) { assign(text); }

StringW::StringW(const char* text) : length(0), data(g_emptyWide) {
  const size_t n = text ? std::strlen(text) : 0;
  if (char16_t* block = widenBytes(text ? text : "", n)) {
    data = block;
    length = static_cast<int32_t>(n);
  }
}

// Holds the decimal text of the number, so -42 gives length 3.
StringW::StringW(int value) : length(0), data(g_emptyWide) {
  char16_t digits[12];
  const int32_t n = wideFromInt(value, digits);
  if (char16_t* block = copyUnits(digits, static_cast<size_t>(n))) {
    data = block;
    length = n;
  }
}

StringW::StringW(const StringW& other) : length(0), data(g_emptyWide) {
  if (char16_t* block = copyUnits(other.data, static_cast<size_t>(other.length))) {
    data = block;
    length = other.length;
  }
}

StringW::StringW(const String& other) : length(0), data(g_emptyWide) {
  if (char16_t* block = widenBytes(other.data, static_cast<size_t>(other.length))) {
    data = block;
    length = other.length;
  }
}

StringW& StringW::operator=(const StringW& other) {
  if (this != &other) assign(other.data);
  return *this;
}

StringW::~StringW() {
  releaseUnits(data, g_emptyWide);
  data = g_emptyWide;
  length = 0;
}

// Follows the same order and failure rule as String::assign.
void StringW::assign(const char16_t* text) {
  const size_t n = wideLength(text);
  char16_t* block = copyUnits(text ? text : u"", n);
  releaseUnits(data, g_emptyWide);
  data = block ? block : g_emptyWide;
  length = block ? static_cast<int32_t>(n) : 0;
}

void StringW::clear() {
  releaseUnits(data, g_emptyWide);
  // Takes a private one-unit block, so a cleared string is not shared unless this allocation
  // fails.
  char16_t* block = allocateUnits<char16_t>(0);
  if (block) block[0] = 0;
  data = block ? block : g_emptyWide;
  length = 0;
}

void StringW::reset() { clear(); }

// The unit is counted whatever its value, so a zero unit lengthens the string too.
void StringW::appendChar(char16_t unit) { appendUnits(length, data, g_emptyWide, &unit, 1); }

void StringW::append(const char16_t* text) { appendUnits(length, data, g_emptyWide, text, wideLength(text)); }

void StringW::append(const char* text) {
  if (!text) return;
  appendUnits(length, data, g_emptyWide, text, std::strlen(text));
}

void StringW::append(const StringW& other) {
  if (other.length <= 0) return;
  appendUnits(length, data, g_emptyWide, other.data, static_cast<size_t>(other.length));
}

void StringW::appendInt(int32_t value) {
  char16_t digits[12];
  const int32_t n = wideFromInt(value, digits);
  appendUnits(length, data, g_emptyWide, digits, static_cast<size_t>(n));
}

void StringW::format(const char16_t* formatText, ...) {
  // The result is built on the stack before the old text is released, so the arguments may point
  // into this string.
  char16_t buffer[STRINGW_FORMAT_UNITS];
  int32_t n = 0;
  if (formatText) {
    va_list arguments;
    va_start(arguments, formatText);
    n = wideFormatV(buffer, STRINGW_FORMAT_UNITS, formatText, arguments);
    va_end(arguments);
  }
  // A null format, an empty result and a negative count all end at the shared text, without the
  // block that clear would take.
  if (n <= 0) {
    releaseUnits(data, g_emptyWide);
    data = g_emptyWide;
    length = 0;
    return;
  }
  assign(buffer); // cut at 255 units by the formatter
}
