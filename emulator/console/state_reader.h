// The emulator's one reader of little-endian file data (machine-state images): bounded,
// byte by byte, never a cast struct pointer. The caller checks the section length first;
// a read past the end yields 0 and sets `overrun`, and never touches memory outside the
// section.
//
// Every parser of a machine-state image refuses a bad one through stateImageCorrupt, so
// one breakpoint there catches every refused image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

struct StateReader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool overrun = false;

  bool has(size_t n) {
    if (n > size || pos > size - n) {
      overrun = true;
      pos = size;
      return false;
    }
    return true;
  }
  uint8_t u8() {
    if (!has(1)) return 0;
    return data[pos++];
  }
  uint16_t u16() {
    if (!has(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return v;
  }
  uint32_t u32() {
    if (!has(4)) return 0;
    const uint32_t v = static_cast<uint32_t>(data[pos]) | (static_cast<uint32_t>(data[pos + 1]) << 8) |
                       (static_cast<uint32_t>(data[pos + 2]) << 16) |
                       (static_cast<uint32_t>(data[pos + 3]) << 24);
    pos += 4;
    return v;
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  void skip(size_t n) {
    if (has(n)) pos += n;
  }
  // Copies n bytes (zero-filled past the end).
  void bytes(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = u8();
  }
};

// The refusal of a machine-state image or one of its sections: returns 0, the parsers'
// "refused, nothing changed" result. `why` names the check that failed (for the debugger).
[[gnu::cold, gnu::noinline]] size_t stateImageCorrupt(const char* why);

} // namespace emu
