/*
 * Decodes one character per call: the lead byte fixes the length and the smallest value allowed,
 * and each continuation byte adds six bits.
 */
#include "frontend/utf8_lenient.h"

uint32_t utf8NextLenient(const uint8_t*& p, const uint8_t* end) {
  const uint8_t lead = *p++;
  if (lead < 0x80) return lead;
  int32_t extra;
  uint32_t cp;
  uint32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1Fu, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0Fu, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07u, min = 0x10000;
  } else {
    return UTF8_REPLACEMENT;
  }
  for (int32_t k = 0; k < extra; ++k) {
    if (p == end || (*p & 0xC0) != 0x80) return UTF8_REPLACEMENT;
    cp = cp << 6 | (*p++ & 0x3Fu);
  }
  // E0 80 80 passes the loop with cp 0, below min 0x800, so it is refused after all three bytes
  // are consumed.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return UTF8_REPLACEMENT;
  return cp;
}
