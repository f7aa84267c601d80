// Text helpers and the small UTF-16 formatter.
//
// [SECTION] 8-bit helpers
// [SECTION] Wide helpers
// [SECTION] Formatter

#include "foundation/text/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Gives a null source the length 0, so the copy count in the callers becomes 0 and the null
// pointer is not read.
size_t narrowLength(const char* text) { return text ? std::strlen(text) : 0; }

// Lengths are counted in size_t but returned as int32_t. A count beyond INT32_MAX is reported as
// INT32_MAX, so it cannot turn into a negative result.
int32_t clampLength(size_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

} // namespace

size_t wideLength(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// [SECTION] 8-bit helpers

int32_t strCopyBounded(char* destination, const char* source, size_t size) {
  const size_t length = narrowLength(source);
  // Has to come before size - 1, which would wrap to a huge bound for size 0. The source is still
  // measured, so a caller can ask for the length alone.
  if (size == 0) return clampLength(length);
  // One byte is kept back for the terminator: with size 4, "hello" copies three bytes and returns
  // 5.
  const size_t copied = std::min(length, size - 1);
  if (copied) std::memcpy(destination, source, copied);
  destination[copied] = 0;
  return clampLength(length);
}

// For a destination already holding 760 bytes and a source of 10, the room is 7: seven bytes are
// copied, the terminator lands at index 767 and 770 is returned, which tells the caller that text
// was lost.
int32_t strAppendBounded(char* destination, const char* source) {
  // The destination may already be cut at the bound; never read past its buffer.
  const size_t have = strnlen(destination, TEXT_MAX_LENGTH);
  const size_t add = narrowLength(source);
  const size_t room = TEXT_MAX_LENGTH - have;
  const size_t copied = std::min(add, room);
  if (copied) std::memcpy(destination + have, source, copied);
  destination[have + copied] = 0;
  return clampLength(have + add);
}

int32_t textGroupDigits(const char* digits, char* destination) {
  const size_t n = strnlen(digits ? digits : "", TEXT_MAX_LENGTH);
  // Reversed copy with a ',' after every third digit that is not the last, reversed back.
  char reversed[TEXT_MAX_LENGTH + TEXT_MAX_LENGTH / 3 + 1];
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    // Walks from the last digit, because groups are counted from the right. "1234567" is stored as
    // "765,432,1" and turned round by the second loop.
    reversed[out++] = digits[n - 1 - i];
    // The second test keeps a comma from ending up in front of the number: "123" reaches i = 2 but
    // has no further digit, so it stays "123".
    if (i % 3 == 2 && i + 1 < n) reversed[out++] = ',';
  }
  const size_t kept = std::min(out, static_cast<size_t>(TEXT_MAX_LENGTH));
  // Reads back from the end of the reversed text, so when the result is too long the leading
  // characters are kept and the rightmost ones are dropped.
  for (size_t i = 0; i < kept; ++i) destination[i] = reversed[out - 1 - i];
  destination[kept] = 0;
  return clampLength(out);
}

int32_t textHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// [SECTION] Wide helpers

int32_t wideCopyBounded(char16_t* destination, const char16_t* source) {
  const size_t length = wideLength(source);
  const size_t copied = std::min(length, static_cast<size_t>(TEXT_MAX_LENGTH));
  // `copied` counts units while memcpy counts bytes, hence the factor. The two buffers must not
  // overlap here, unlike in wideAppend.
  if (copied) std::memcpy(destination, source, copied * sizeof(char16_t));
  destination[copied] = 0;
  return clampLength(length);
}

namespace {

// Stops at the bound even without a terminator. The result is therefore at most the bound, and
// TEXT_MAX_LENGTH - have in the append helpers cannot wrap below zero.
size_t wideLengthBounded(const char16_t* text, size_t bound) {
  size_t n = 0;
  while (n < bound && text[n]) ++n;
  return n;
}

} // namespace

int32_t wideAppendNarrow(char16_t* destination, const char* source) {
  const size_t have = wideLengthBounded(destination, TEXT_MAX_LENGTH);
  const size_t add = narrowLength(source);
  const size_t copied = std::min(add, TEXT_MAX_LENGTH - have);
  // The cast to unsigned char matters where char is signed: byte 0xE9 must become unit 0x00E9, and
  // without the cast it would be sign-extended to 0xFFE9.
  for (size_t i = 0; i < copied; ++i) destination[have + i] = static_cast<unsigned char>(source[i]);
  destination[have + copied] = 0;
  return clampLength(have + add);
}

int32_t wideAppend(char16_t* destination, const char16_t* source) {
  const size_t have = wideLengthBounded(destination, TEXT_MAX_LENGTH);
  // Both lengths are taken before the copy, since the copy overwrites the destination's
  // terminator. This is what lets a text be appended to itself: "ab" becomes "abab".
  const size_t add = wideLength(source);
  const size_t copied = std::min(add, TEXT_MAX_LENGTH - have);
  // memmove: the source may lie inside the destination buffer.
  if (copied) std::memmove(destination + have, source, copied * sizeof(char16_t));
  destination[have + copied] = 0;
  return clampLength(have + add);
}

void wideCopyN(char16_t* destination, const char16_t* source, size_t n) {
  // One index runs through both loops, so the zero fill starts where the copy stopped. A null
  // source leaves it at 0 and the whole range is zeroed.
  size_t i = 0;
  if (source)
    for (; i < n && source[i]; ++i) destination[i] = source[i];
  for (; i < n; ++i) destination[i] = 0;
}

int32_t wideFromNarrow(char16_t* destination, const char* source) {
  const size_t length = narrowLength(source);
  const size_t copied = std::min(length, static_cast<size_t>(TEXT_MAX_LENGTH));
  for (size_t i = 0; i < copied; ++i) destination[i] = static_cast<unsigned char>(source[i]);
  destination[copied] = 0;
  return clampLength(length);
}

int32_t narrowFromWide(char* destination, const char16_t* source, size_t len) {
  if (len == 0) return 0;
  static const char16_t kEmpty[1] = {0};
  // The substitute ends the loop on its first unit, so a null source gives an empty text and the
  // result 1.
  if (!source) source = kEmpty;
  int32_t reached = 0;
  for (size_t i = 0; i < len; ++i) {
    const char16_t unit = source[i];
    destination[i] = unit < 256 ? static_cast<char>(unit) : '_';
    if (unit == 0) {
      reached = 1;
      break;
    }
  }
  // Cuts a source that did not end in time: "abcdef" with len 4 first stores "abcd", then becomes
  // "abc" with result 0. After an early stop, the bytes between the terminator and this last one
  // keep their old values.
  destination[len - 1] = 0;
  return reached;
}

int32_t wideFromInt(int32_t value, char16_t* destination) {
  // Digits of the magnitude from the last one, in unsigned arithmetic so that the most
  // negative value gives its true text.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  int32_t n = 0;
  // The body runs at least once so that 0 gives "0". For -120 the units are stored as "021-" and
  // then reversed.
  do {
    destination[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) destination[n++] = u'-';
  std::reverse(destination, destination + n);
  destination[n] = 0;
  return n;
}

int32_t wideCompare(const char16_t* a, const char16_t* b) {
  static const char16_t kEmpty[1] = {0};
  if (!a) a = kEmpty;
  if (!b) b = kEmpty;
  // Testing only a[i] for the end is enough: if b ends first, its 0 differs from a[i] and stops
  // the loop too. A text that is a prefix of the other therefore compares as lower.
  size_t i = 0;
  while (a[i] && a[i] == b[i]) ++i;
  if (a[i] == b[i]) return 0;
  return static_cast<uint16_t>(a[i]) < static_cast<uint16_t>(b[i]) ? -1 : 1;
}

const char16_t* wideFind(const char16_t* text, const char16_t* pattern) {
  if (!text) return nullptr;
  if (!pattern || !*pattern) return text;
  for (; *text; ++text) {
    // Tries the pattern at this position. Because pattern[i] is not 0 inside the loop, the end of
    // the text counts as a mismatch and nothing beyond it is read.
    size_t i = 0;
    while (pattern[i] && text[i] == pattern[i]) ++i;
    if (!pattern[i]) return text;
  }
  return nullptr;
}

// [SECTION] Formatter

namespace {

// Output with a hard capacity; counts what would have been written.
struct Sink {
  char16_t* out;
  size_t capacity; // units, terminator included
  size_t length = 0;
  void put(char16_t unit) {
    // Capacity is tested first because capacity - 1 would wrap for 0. In that case nothing is
    // stored and the call only measures.
    if (capacity && length < capacity - 1) out[length] = unit;
    ++length;
  }
  void repeat(char16_t unit, size_t n) {
    for (size_t i = 0; i < n; ++i) put(unit);
  }
  void finish() {
    if (capacity) out[std::min(length, capacity - 1)] = 0;
  }
};

// What was parsed between '%' and the conversion letter. A negative precision means none was
// given, which differs from 0: "%.0s" prints no text, "%s" prints all of it.
struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
};

// Pads and emits a converted field held as 8-bit text (numbers) or as units (texts).
template <typename Unit>
void emitField(Sink& sink, const Conversion& conv, const Unit* body, size_t length, const char* prefix, size_t prefixLength,
               bool numeric) {
  // The prefix (sign or 0x) counts towards the width. The subtraction on the next line is done
  // only when the width is larger, as it would wrap otherwise.
  const size_t total = length + prefixLength;
  const size_t pad = conv.width > 0 && static_cast<size_t>(conv.width) > total ? static_cast<size_t>(conv.width) - total : 0;
  // Left alignment overrides zero padding, and texts are padded with spaces even when the 0 flag
  // is set.
  const bool zeroPad = numeric && conv.zero && !conv.left;
  if (!conv.left && !zeroPad) sink.repeat(u' ', pad);
  for (size_t i = 0; i < prefixLength; ++i) sink.put(static_cast<unsigned char>(prefix[i]));
  // Zeros go between prefix and digits, spaces before both: -42 gives "-0042" for "%05d" and "
  // -42" for "%5d".
  if (zeroPad) sink.repeat(u'0', pad);
  for (size_t i = 0; i < length; ++i) {
    if constexpr (sizeof(Unit) == 1)
      sink.put(static_cast<unsigned char>(body[i]));
    else
      sink.put(body[i]);
  }
  if (conv.left) sink.repeat(u' ', pad);
}

void emitInteger(Sink& sink, Conversion conv, unsigned long long magnitude, bool negative, int base, bool upper) {
  // Large enough for the longest case: 64 digits after the precision cap below, or 22 octal digits
  // of a 64-bit value, plus one extra octal zero.
  char digits[72];
  size_t n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Zero with an explicit precision of 0 yields no digits, so "%.0d" of 0 prints only its sign or
  // padding, if any.
  if (!(magnitude == 0 && conv.precision == 0)) {
    do {
      digits[n++] = set[magnitude % static_cast<unsigned>(base)];
      magnitude /= static_cast<unsigned>(base);
    } while (magnitude);
  }
  // Precision is the minimum digit count. The digits are still in reverse order here, so zeros
  // added at the end become leading ones: 7 with "%.3d" gives "007".
  const size_t precision = conv.precision > 0 ? static_cast<size_t>(std::min(conv.precision, 64)) : 0;
  while (n < precision) digits[n++] = '0';
  // The octal # flag guarantees a leading zero without doubling one the precision already
  // supplied: 8 gives "010".
  if (conv.alt && base == 8 && (n == 0 || digits[n - 1] != '0')) digits[n++] = '0';
  std::reverse(digits, digits + n);
  char prefix[3];
  size_t prefixLength = 0;
  if (negative)
    prefix[prefixLength++] = '-';
  else if (conv.plus)
    prefix[prefixLength++] = '+';
  else if (conv.space)
    prefix[prefixLength++] = ' ';
  if (conv.alt && base == 16 && n && !(n == 1 && digits[0] == '0')) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }
  if (conv.precision >= 0) conv.zero = false; // a precision turns zero padding off
  emitField(sink, conv, digits, n, prefix, prefixLength, true);
}

enum class Length { None, hh, h, l, ll, j, z, t, L };

} // namespace

int32_t wideFormatV(char16_t* destination, size_t capacity, const char16_t* format, va_list arguments) {
  Sink sink{destination, capacity};
  if (!format) {
    sink.finish();
    return 0;
  }
  va_list args;
  // Reads from a copy, so the caller's list is not advanced and can be used again. The caller
  // still ends its own list.
  va_copy(args, arguments);
  bool malformed = false;
  for (const char16_t* p = format; *p && !malformed; ++p) {
    if (*p != u'%') {
      sink.put(*p);
      continue;
    }
    ++p;
    Conversion conv;
    // Flags may come in any order and repeat. A 0 is a flag only here; once a digit from 1 to 9
    // has started the width, later zeros belong to the number.
    for (;; ++p) {
      if (*p == u'-') conv.left = true;
      else if (*p == u'+') conv.plus = true;
      else if (*p == u' ') conv.space = true;
      else if (*p == u'#') conv.alt = true;
      else if (*p == u'0') conv.zero = true;
      else break;
    }
    if (*p == u'*') {
      conv.width = va_arg(args, int);
      // A negative width argument means left alignment with its absolute value. INT32_MIN has no
      // positive counterpart in an int, so it is taken as no width.
      if (conv.width < 0) {
        conv.left = true;
        conv.width = conv.width == INT32_MIN ? 0 : -conv.width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') conv.width = std::min(conv.width * 10 + (*p++ - u'0'), 4096);
    }
    if (*p == u'.') {
      ++p;
      conv.precision = 0;
      if (*p == u'*') {
        // A negative argument is kept as it is, since later tests for >= 0 treat it as no
        // precision.
        conv.precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') conv.precision = std::min(conv.precision * 10 + (*p++ - u'0'), 4096);
      }
    }
    Length length = Length::None;
    bool narrowText = false; // h on s/c: 8-bit
    if (*p == u'h') {
      ++p;
      if (*p == u'h') {
        ++p;
        length = Length::hh;
      } else {
        length = Length::h;
      }
    } else if (*p == u'l') {
      ++p;
      if (*p == u'l') {
        ++p;
        length = Length::ll;
      } else {
        length = Length::l;
      }
    } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
      p += 3;
      length = Length::ll;
    } else if (*p == u'j') {
      ++p;
      length = Length::j;
    } else if (*p == u'z') {
      ++p;
      length = Length::z;
    } else if (*p == u't') {
      ++p;
      length = Length::t;
    } else if (*p == u'L') {
      ++p;
      length = Length::L;
    }
    const char16_t conversion = *p;
    // Both readers must take exactly the type the caller passed, or every later argument would be
    // misread. Types smaller than int arrive promoted to int and are narrowed afterwards: 300 with
    // "%hhd" prints 44.
    auto signedArgument = [&]() -> long long {
      switch (length) {
        case Length::hh: return static_cast<signed char>(va_arg(args, int));
        case Length::h: return static_cast<short>(va_arg(args, int));
        case Length::l: return va_arg(args, long);
        case Length::ll: return va_arg(args, long long);
        case Length::j: return static_cast<long long>(va_arg(args, intmax_t));
        case Length::z: return static_cast<long long>(va_arg(args, ptrdiff_t));
        case Length::t: return static_cast<long long>(va_arg(args, ptrdiff_t));
        default: return va_arg(args, int);
      }
    };
    auto unsignedArgument = [&]() -> unsigned long long {
      switch (length) {
        case Length::hh: return static_cast<unsigned char>(va_arg(args, unsigned));
        case Length::h: return static_cast<unsigned short>(va_arg(args, unsigned));
        case Length::l: return va_arg(args, unsigned long);
        case Length::ll: return va_arg(args, unsigned long long);
        case Length::j: return static_cast<unsigned long long>(va_arg(args, uintmax_t));
        case Length::z: return va_arg(args, size_t);
        case Length::t: return static_cast<unsigned long long>(va_arg(args, ptrdiff_t));
        default: return va_arg(args, unsigned);
      }
    };
    switch (conversion) {
      case u'%': sink.put(u'%'); break;
      case u'd':
      case u'i': {
        const long long v = signedArgument();
        // Negating in unsigned arithmetic also works for the lowest long long, whose magnitude
        // does not fit the signed type.
        const unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        emitInteger(sink, conv, magnitude, v < 0, 10, false);
        break;
      }
      case u'u': emitInteger(sink, conv, unsignedArgument(), false, 10, false); break;
      case u'o': emitInteger(sink, conv, unsignedArgument(), false, 8, false); break;
      case u'x': emitInteger(sink, conv, unsignedArgument(), false, 16, false); break;
      case u'X': emitInteger(sink, conv, unsignedArgument(), false, 16, true); break;
      case u'p': {
        Conversion pointerConv = conv;
        // Two hex digits per pointer byte, so pointers have a fixed number of digits with leading
        // zeros. It replaces any precision in the format.
        pointerConv.precision = static_cast<int>(sizeof(void*) * 2);
        emitInteger(sink, pointerConv, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, true);
        break;
      }
      case u'c':
      case u'C': {
        narrowText = conversion == u'C' || length == Length::h || length == Length::hh;
        const int v = va_arg(args, int);
        const char16_t unit = narrowText ? static_cast<char16_t>(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
        emitField(sink, conv, &unit, 1, "", 0, false);
        break;
      }
      case u's':
      case u'S': {
        narrowText = conversion == u'S' || length == Length::h || length == Length::hh;
        // The precision also bounds the search for the terminator, so a text of known length need
        // not be terminated if the precision covers no more than that length.
        const size_t limit = conv.precision >= 0 ? static_cast<size_t>(conv.precision) : SIZE_MAX;
        if (narrowText) {
          const char* text = va_arg(args, const char*);
          if (!text) text = "(null)";
          const size_t n = strnlen(text, limit);
          emitField(sink, conv, text, n, "", 0, false);
        } else {
          const char16_t* text = va_arg(args, const char16_t*);
          if (!text) text = u"(null)";
          size_t n = 0;
          while (n < limit && text[n]) ++n;
          emitField(sink, conv, text, n, "", 0, false);
        }
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        const double v = length == Length::L ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
        // Floating conversions go through the C library on an 8-bit format of our own.
        char narrowFormat[32];
        size_t f = 0;
        narrowFormat[f++] = '%';
        if (conv.left) narrowFormat[f++] = '-';
        if (conv.plus) narrowFormat[f++] = '+';
        if (conv.space) narrowFormat[f++] = ' ';
        if (conv.alt) narrowFormat[f++] = '#';
        if (conv.zero) narrowFormat[f++] = '0';
        narrowFormat[f++] = '*';
        narrowFormat[f++] = '.';
        narrowFormat[f++] = '*';
        narrowFormat[f++] = static_cast<char>(conversion);
        narrowFormat[f] = 0;
        char text[512];
        // The caps make the result fit `text`: a double has at most 309 digits before the point,
        // and sign, point and 100 decimals bring it to 411. For a and A, -1 tells snprintf that no
        // precision was given; the others default to 6.
        const int precision = conv.precision >= 0 ? std::min(conv.precision, 100) : (conversion == u'a' || conversion == u'A' ? -1 : 6);
        const int n = std::snprintf(text, sizeof text, narrowFormat, std::min(conv.width, 400), precision, v);
        const size_t kept = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof text - 1);
        for (size_t i = 0; i < kept; ++i) sink.put(static_cast<unsigned char>(text[i]));
        break;
      }
      default: malformed = true; break;
    }
    // A format that ends inside a conversion, such as "50%", leaves p on the terminator. Leaving
    // here keeps the loop's ++p from stepping beyond it.
    if (!*p) break;
  }
  va_end(args);
  sink.finish();
  // Checked after finish, so the output made before the malformed conversion is terminated as
  // well.
  if (malformed) return -1;
  return clampLength(sink.length);
}

int32_t wideFormat(char16_t* destination, size_t capacity, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The va_end below is still needed, because wideFormatV ends only its own copy.
  const int32_t n = wideFormatV(destination, capacity, format, arguments);
  va_end(arguments);
  return n;
}
