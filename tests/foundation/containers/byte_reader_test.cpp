// ByteReader: every read stays inside its image, whatever the offset, and the corrupt exit
// keeps its reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/containers/byte_reader.h"

namespace {

// A 10-byte image: 0x04030201, 0xFFFFFFFE, then "ab\0" and one stray byte.
const std::vector<uint8_t> kImage = {1, 2, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b'};

// One read of four bytes at an offset; value matters only when ok is true.
struct U32Case {
  const char* name;
  uint64_t offset;
  bool ok;
  uint32_t value;
};

class ByteReaderU32 : public ::testing::TestWithParam<U32Case> {};

TEST_P(ByteReaderU32, ReadsOnlyInside) {
  const U32Case& c = GetParam();
  const ByteReader r{kImage.data(), kImage.size()};
  // A marker that no row expects as a value, so any write by a refused read shows.
  uint32_t v = 0xDEADBEEF;
  EXPECT_EQ(byteReaderU32(r, c.offset, &v), c.ok);
  EXPECT_EQ(v, c.ok ? c.value : 0xDEADBEEFu) << "a refused read leaves its output alone";
}

// The largest offset, for sums that would wrap round to a small number.
constexpr uint64_t kHuge = std::numeric_limits<uint64_t>::max();

// The image holds 10 bytes, so offset 6 is the last that fits: FF FF 61 62 reads as 0x6261FFFF,
// low byte first. For kHuge - 1, adding 4 would wrap to 2 and look as if it were inside, so a
// plain sum is not a valid check.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteReaderU32,
    ::testing::Values(U32Case{"first", 0, true, 0x04030201u}, U32Case{"unaligned", 1, true, 0xFE040302u},
                      U32Case{"lastWhole", 6, true, 0x6261FFFFu}, U32Case{"oneByteShort", 7, false, 0},
                      U32Case{"atTheEnd", 10, false, 0}, U32Case{"pastTheEnd", 11, false, 0},
                      U32Case{"sumWouldWrap", kHuge - 1, false, 0}, U32Case{"largest", kHuge, false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ByteReader, SignedReadKeepsTheBits) {
  const ByteReader r{kImage.data(), kImage.size()};
  int32_t v = 0;
  ASSERT_TRUE(byteReaderI32(r, 4, &v));
  // Bytes FE FF FF FF are 0xFFFFFFFE, which is -2 as a signed value.
  EXPECT_EQ(v, -2);
}

TEST(ByteReader, FitsChecksLengthAgainstWhatIsLeft) {
  const ByteReader r{kImage.data(), kImage.size()};
  EXPECT_TRUE(byteReaderFits(r, 0, 10));
  EXPECT_TRUE(byteReaderFits(r, 10, 0)) << "an empty range at the end is inside";
  EXPECT_FALSE(byteReaderFits(r, 0, 11));
  // 5 + kHuge wraps to 4, below 10, so the length has to be compared with the 5 bytes left
  // instead.
  EXPECT_FALSE(byteReaderFits(r, 5, kHuge)) << "no wrap of offset + length";
  EXPECT_FALSE(byteReaderFits(r, 11, 0));
}

// Offset 2 is the terminator itself and gives an empty text. From offset 3 there is "no" without a
// terminator, and offset 5 is the image's size, so both give null.
TEST(ByteReader, TextMustEndInsideTheImage) {
  std::vector<uint8_t> image = {'h', 'i', 0, 'n', 'o'};
  const ByteReader r{image.data(), image.size()};
  ASSERT_NE(byteReaderText(r, 0), nullptr);
  EXPECT_STREQ(byteReaderText(r, 0), "hi");
  EXPECT_STREQ(byteReaderText(r, 2), "");
  EXPECT_EQ(byteReaderText(r, 3), nullptr) << "runs off the end";
  EXPECT_EQ(byteReaderText(r, 5), nullptr);
  EXPECT_EQ(byteReaderText(r, kHuge), nullptr);
}

TEST(ByteReader, WideTextCountsUnitsAtAnyAlignment) {
  // "A" "B" 0 at offset 1 (odd), then a lone byte that cannot make a unit.
  std::vector<uint8_t> image = {0x77, 'A', 0, 'B', 0, 0, 0, 0x11};
  const ByteReader r{image.data(), image.size()};
  // The units lie at bytes 1-2, 3-4 and 5-6; the result 2 leaves out the terminating zero unit.
  EXPECT_EQ(byteReaderText16Units(r, 1), 2);
  EXPECT_EQ(byteReaderText16Units(r, 5), 0) << "the 0 unit at once";
  EXPECT_EQ(byteReaderText16Units(r, 7), -1) << "half a unit left";
  EXPECT_EQ(byteReaderText16Units(r, 8), -1);
  EXPECT_EQ(byteReaderText16Units(r, kHuge), -1);
  const std::vector<uint8_t> open = {'A', 0, 'B', 0};
  // -1 means no terminator was found, which keeps it distinct from 0 for an empty text.
  EXPECT_EQ(byteReaderText16Units(ByteReader{open.data(), open.size()}, 0), -1) << "no terminator";
}

TEST(ByteReader, CorruptExitReturnsFalseAndKeepsItsReason) {
  EXPECT_FALSE(byteReaderCorrupt("test: first reason"));
  EXPECT_STREQ(byteReaderLastCorruption(), "test: first reason");
  // A null reason replaces the earlier one with an empty string, so the last corruption can still
  // be read as text.
  EXPECT_FALSE(byteReaderCorrupt(nullptr));
  EXPECT_STREQ(byteReaderLastCorruption(), "");
}

} // namespace
