// Inline colour codes of UI texts, read from UTF-16: "##C" + hexadecimal RGB + "##"
// colours what follows, "##Cx##" returns to the base colour (C and x in either case).
// The tokeniser of the text layout calls textReadColourCode where it meets two number
// signs with colour codes on. Pure functions, no allocation.
#pragma once

#include <cstdint>

// Reads a hexadecimal number the way the original platform's wide unsigned-long
// conversion in base 16 reads it (unsigned long is 32 bits there): white space (tab,
// line feed, vertical tab, form feed, carriage return, space) is skipped, then an
// optional '+' or '-', then "0x" or "0X" when a hexadecimal digit follows it, then the
// digits. A value past 32 bits gives 0xFFFFFFFF; a minus sign negates modulo 2^32.
// *end (end may be null) receives the unit after the last digit, or text itself when no
// digit was read (the result is then 0). A null text reads nothing.
uint32_t textReadHex(const char16_t* text, const char16_t** end);

struct TextColourCode {
  int32_t reset;   // 1 for "##Cx": back to the base colour
  uint32_t colour; // the value read (0xRRGGBB in its low 24 bits); 0 for a reset
};

// text points at a NUL-terminated text. When it starts with two number signs and C or c,
// fills *out and returns the unit after the code: for a reset, past the x and the two
// closing units; otherwise past the digits (textReadHex) and the two closing units.
// Closing units are skipped whatever they are, but never the terminator, so a code cut
// off at the end of the text ("##Cx", "##C1F", "##C") ends on the terminator. Returns
// null, leaving *out alone, when the text does not start with "##C".
const char16_t* textReadColourCode(const char16_t* text, TextColourCode* out);
