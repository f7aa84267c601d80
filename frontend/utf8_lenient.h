// Lenient UTF-8 for texts from outside (store persona names, text files): every byte
// sequence decodes, invalid ones to U+FFFD.
#pragma once

#include <cstdint>

constexpr uint32_t UTF8_REPLACEMENT = 0xFFFD;

// The character at p (p < end), advancing p past it. A lead byte that starts no
// sequence, an overlong form, a surrogate's code point, a value above U+10FFFF or a
// missing continuation byte give U+FFFD; a broken sequence consumes the bytes before the
// one that broke it, which starts the next character.
uint32_t utf8NextLenient(const uint8_t*& p, const uint8_t* end);

// Appends cp as one or two UTF-16 units at out[n], advancing n.
inline void utf16Put(char16_t* out, uint32_t& n, uint32_t cp) {
  if (cp >= 0x10000) {
    out[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    out[n++] = static_cast<char16_t>(cp);
  }
}
