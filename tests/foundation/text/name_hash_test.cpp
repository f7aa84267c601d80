// nameHash against zlib's CRC-32 table and an independent reference; crc32Raw against
// zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "foundation/text/name_hash.h"

namespace {

// Known values, checked when this file compiles (nameHash is constexpr); "abc", "ABC"
// and "" are pinned in name_hash.h itself. A key the engine uses: both cases, and negative,
// as tables sorted by the hash compare it signed.
static_assert(static_cast<uint32_t>(nameHash("VSYNC")) == 0x8CA90246u);
static_assert(nameHash("vsync") == nameHash("VSYNC"));
static_assert(nameHash("VSYNC") < 0);

TEST(NameHash, TableIsTheStandardCrc32Table) {
  const z_crc_t* reference = get_crc_table();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(nameHashTable()[i], static_cast<uint32_t>(reference[i])) << "entry " << i;
}

// Reference: the same recurrence written over unsigned bytes, for texts of every byte.
int32_t referenceHash(const unsigned char* bytes, size_t n) {
  uint32_t h = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t shifted = (h >> 8) | ((h & 0x80000000u) ? 0xFF000000u : 0u); // arithmetic shift
    h = shifted ^ nameHashTable()[(h ^ (bytes[i] & 0xDFu)) & 0xFFu];
  }
  return static_cast<int32_t>(h);
}

TEST(NameHash, HighBytesHashByTheirEightBitValue) {
  unsigned char text[64];
  for (int start = 1; start < 256; start += 7) {
    size_t n = 0;
    for (int b = start; n < 40; b = (b * 37 + 11) % 255 + 1) text[n++] = static_cast<unsigned char>(b);
    text[n] = 0;
    EXPECT_EQ(nameHash(reinterpret_cast<const char*>(text)), referenceHash(text, n)) << "start " << start;
  }
}

TEST(NameHash, FoldsTheDocumentedPairs) {
  const char* pairs[][2] = {{"a.b", "A\x0e" "B"}, {"x/y", "X\x0fY"}, {"tex1", "TEX\x11"}, {"Menu", "mEnU"}};
  for (const auto& pair : pairs) EXPECT_EQ(nameHash(pair[0]), nameHash(pair[1])) << pair[0];
  EXPECT_NE(nameHash("ab"), nameHash("ba"));
  EXPECT_EQ(nameHash(nullptr), 0);
}

} // namespace

namespace {

// crc32Raw is zlib's CRC-32 without its two inversions, over unsigned bytes and unfolded case.
TEST(Crc32Raw, EqualsZlibWithoutInversion) {
  uint32_t state = 12345;
  std::vector<unsigned char> bytes(4096);
  for (int round = 0; round < 64; ++round) {
    const size_t n = (state = state * 1103515245u + 12345u) % bytes.size();
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>((state = state * 1103515245u + 12345u) >> 16);
    const uint32_t zlibValue = ~static_cast<uint32_t>(crc32(0xFFFFFFFFu, bytes.data(), static_cast<uInt>(n)));
    ASSERT_EQ(crc32Raw(bytes.data(), n), zlibValue) << "round " << round << " size " << n;
  }
  EXPECT_EQ(crc32Raw(nullptr, 0), 0u);
  // No case folding: unlike nameHash, "a" and "A" differ.
  EXPECT_NE(crc32Raw("a", 1), crc32Raw("A", 1));
}

} // namespace
