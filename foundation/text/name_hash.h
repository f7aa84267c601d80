// nameHash: the 32-bit key of every named thing in the engine.
//  - h = 0; per byte c: h = (h >> 8, arithmetic) ^ T[(h ^ (c & 0xDF)) & 0xFF], with T the
//    reflected CRC-32 table (polynomial 0xEDB88320) and no inversion at either end.
//  - The AND with 0xDF folds lower case onto upper case, and also folds other pairs
//    ('.' and 0x0E, '/' and 0x0F, digits and 0x10-0x19): such texts hash equally.
//  - The result is signed: tables sorted by it are searched with signed comparisons.
//  - The empty text, and a null text, hash to 0 (which no map stores).
//  - Results: the hash (0 for a null or empty text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace namehash_detail {

constexpr std::array<uint32_t, 256> makeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0x77073096u, "reflected CRC-32 table");

} // namespace namehash_detail

// The CRC-32 table the hash steps through (256 entries).
inline const uint32_t* nameHashTable() { return namehash_detail::kTable.data(); }

constexpr int32_t nameHash(const char* text) {
  int32_t h = 0;
  if (!text) return 0;
  for (; *text; ++text) {
    const int32_t c = static_cast<signed char>(*text);
    // >> of a negative int32 is arithmetic (C++20).
    h = (h >> 8) ^ static_cast<int32_t>(namehash_detail::kTable[static_cast<uint32_t>(h ^ (c & 0xDF)) & 0xFFu]);
  }
  return h;
}

static_assert(nameHash("abc") == 0x5CC2DA5A && nameHash("ABC") == 0x5CC2DA5A, "case folds");
static_assert(nameHash("") == 0, "the empty text hashes to 0");

// crc32Raw: the reflected CRC-32 step over raw bytes with nameHash's table, starting at 0,
// with no inversion and no case folding; bytes are taken unsigned and the shift is the
// ordinary unsigned one. Hashes render-state and shader-layout byte images, whose values are
// only ever compared with each other. Equals zlib's ~crc32(0xFFFFFFFF, bytes, size).
constexpr uint32_t crc32Raw(const void* bytes, size_t size) {
  uint32_t h = 0;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) h = (h >> 8) ^ namehash_detail::kTable[(h ^ p[i]) & 0xFFu];
  return h;
}
