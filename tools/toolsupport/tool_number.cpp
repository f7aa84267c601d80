/*
 * Builds the value digit by digit, testing the limit before each step so that the 64-bit
 * arithmetic cannot wrap.
 */
#include "tools/toolsupport/tool_number.h"

namespace toolsupport {

namespace {

int digitValue(char c, uint32_t base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v;
}

}  // namespace

bool toolParseNumber(std::string_view text, uint64_t max, uint64_t& out) {
  uint32_t base = 10;
  // A bare "0x" stays decimal and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint64_t v = 0;
  // With max 255, "256" fails at its last digit: v = 25 exceeds (255 - 6) / 10 = 24.
  for (char c : text) {
    const int d = digitValue(c, base);
    if (d < 0) return false;
    // v * base + d > max, without overflowing.
    if (uint64_t(d) > max || v > (max - uint64_t(d)) / base) return false;
    v = v * base + uint64_t(d);
  }
  out = v;
  return true;
}

}  // namespace toolsupport
