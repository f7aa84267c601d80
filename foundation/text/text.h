// Text helpers on NUL-terminated 8-bit and UTF-16 (char16_t) texts.
//  - Engine text buffers hold TEXT_BUFFER_CHARS units (767 and the terminator). Every
//    helper without an explicit size assumes its destination is such a buffer and never
//    writes past it.
//  - Bounded copies and appends cut at the bound, always terminate, and return the
//    uncut length, so truncation shows as a result >= the bound.
//  - A null source is the empty text. Destinations must not be null.
//  - Results: bounded copies and appends return the uncut length; compares -1 / 0 / 1; finds
//    a pointer or null; wideFormat the uncut length or -1 for a malformed format.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr int32_t TEXT_BUFFER_CHARS = 768;
constexpr int32_t TEXT_MAX_LENGTH = TEXT_BUFFER_CHARS - 1;

// Copies at most size - 1 bytes and terminates (size 0: writes nothing). Returns
// strlen(source).
int32_t strCopyBounded(char* destination, const char* source, size_t size);
// Appends while the total stays at most 767 bytes, then terminates. Returns the length
// the result would have had without the bound.
int32_t strAppendBounded(char* destination, const char* source);

// Copies at most 767 units and terminates. Returns the source length.
int32_t wideCopyBounded(char16_t* destination, const char16_t* source);
// Appends the source's bytes, each widened to one unit (0-255), while the total stays at
// most 767 units; terminates. Returns the uncut total.
int32_t wideAppendNarrow(char16_t* destination, const char* source);
// Appends a wide text while the total stays at most 767 units; terminates. Returns the
// uncut total.
int32_t wideAppend(char16_t* destination, const char16_t* source);
// Copies units up to and including the terminator, then fills the rest of the n units
// with 0. A source of n units or longer leaves the destination unterminated.
void wideCopyN(char16_t* destination, const char16_t* source, size_t n);
// Widens each byte (0-255) to one unit, at most 767, and terminates. Returns the source
// length.
int32_t wideFromNarrow(char16_t* destination, const char* source);
// For at most len units: a unit below 256 becomes that byte, any other '_'; stops after
// the terminator; then destination[len - 1] = 0. Returns 1 when the terminator was
// reached within len units, else 0 (len 0 writes nothing and returns 0).
int32_t narrowFromWide(char* destination, const char16_t* source, size_t len);
// Decimal text of `value` with a leading '-' when negative (at most 12 units with the
// terminator). Returns its length.
int32_t wideFromInt(int32_t value, char16_t* destination);
// 0 when equal; otherwise -1 when the first differing unit of `a` is lower (unsigned),
// else 1.
int32_t wideCompare(const char16_t* a, const char16_t* b);
// The first occurrence of `pattern` in `text`, `text` itself for an empty pattern, null
// when absent (or for a null text).
const char16_t* wideFind(const char16_t* text, const char16_t* pattern);
// Copies a digit text inserting ',' between groups of three counted from the right
// (1234567 gives 1,234,567), cut to 767 characters. Returns the uncut length.
int32_t textGroupDigits(const char* digits, char* destination);
// The value (0-15) of a hexadecimal digit in either case; -1 for any other character.
int32_t textHexDigit(char c);

// Units before the terminator (0 for null).
size_t wideLength(const char16_t* text);

// Formats into destination[0 .. capacity) with the wide printf conventions of the
// original platform: %s and %ls take a char16_t text, %hs and %S an 8-bit text, %c a
// UTF-16 unit, %hc and %C an 8-bit character; d i u x X o with flags - + space # 0,
// width, precision (also *), lengths h hh l ll I64 z j t; e E f F g G a A; p; %%.
// Always terminates when capacity > 0; the output is cut to capacity - 1 units. Returns
// the uncut length, or -1 for a malformed conversion (the output then ends before it).
int32_t wideFormatV(char16_t* destination, size_t capacity, const char16_t* format, va_list arguments);
int32_t wideFormat(char16_t* destination, size_t capacity, const char16_t* format, ...);
