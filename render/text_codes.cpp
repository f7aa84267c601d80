// Colour codes and their hexadecimal reader.

#include "render/text_codes.h"

namespace {

// The -1 also covers the terminator, so digit loops need no separate end test.
int32_t hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool isSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// At most two closing units, never the terminator.
const char16_t* skipClosing(const char16_t* p) {
  for (int i = 0; i < 2 && *p; ++i) ++p;
  return p;
}

} // namespace

uint32_t textReadHex(const char16_t* text, const char16_t** end) {
  if (end) *end = text;
  if (!text) return 0;
  const char16_t* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') {
    negative = *p == u'-';
    ++p;
  }
  // Without a digit after the x, as in "0xg", only the 0 is read and *end lands on the x.
  if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && hexValue(p[2]) >= 0) p += 2;
  if (hexValue(*p) < 0) return 0; // no digits: nothing was converted
  uint32_t value = 0;
  bool overflow = false;
  for (int32_t d; (d = hexValue(*p)) >= 0; ++p) {
    // Tested before the shift, which would push the top bits out of a value above 0x0FFFFFFF. The
    // loop runs on so that *end still passes every digit.
    if (value > (UINT32_MAX >> 4)) overflow = true;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  if (end) *end = p;
  // Overflow wins over the sign: "-100000000" also gives 0xFFFFFFFF.
  if (overflow) return UINT32_MAX;
  return negative ? 0u - value : value;
}

const char16_t* textReadColourCode(const char16_t* text, TextColourCode* out) {
  // The tests stop at the first mismatch, so a short text is never read past its terminator.
  if (!text || text[0] != u'#' || text[1] != u'#' || (text[2] != u'C' && text[2] != u'c')) return nullptr;
  const char16_t* p = text + 3;
  if (*p == u'x' || *p == u'X') {
    *out = TextColourCode{1, 0};
    return skipClosing(p + 1);
  }
  const char16_t* digitsEnd = p;
  // "##C##" has no digits: colour is 0 and digitsEnd stays at p.
  const uint32_t colour = textReadHex(p, &digitsEnd);
  *out = TextColourCode{0, colour};
  return skipClosing(digitsEnd);
}
