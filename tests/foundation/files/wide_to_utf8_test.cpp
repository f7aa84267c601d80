// UTF-16 to UTF-8: a table with surrogate pairs and unpaired surrogates, the cut at the
// buffer's end, and a round trip through the UTF-8 reader for random valid texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "foundation/files/paths.h"

namespace {

// One conversion: the UTF-16 text and the exact UTF-8 bytes expected for it.
struct Row {
  const char* name;
  std::u16string wide;
  std::string utf8;
};

class WideToUtf8 : public testing::TestWithParam<Row> {};

TEST_P(WideToUtf8, ConvertsWhole) {
  const Row& row = GetParam();
  char out[64];
  // The filler is nonzero, so the terminator that ends the text below has to come from the
  // conversion itself.
  std::memset(out, 0x7F, sizeof out);
  EXPECT_EQ(textWideToUtf8(row.wide.c_str(), out, sizeof out), row.utf8.size());
  EXPECT_EQ(std::string(out), row.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WideToUtf8,
    testing::Values(Row{"empty", u"", ""}, Row{"ascii", u"SAVEDATA\\", "SAVEDATA\\"},
                    Row{"two_bytes", u"\u00e9\u00ff\u0100\u07ff", "\xc3\xa9\xc3\xbf\xc4\x80\xdf\xbf"},
                    Row{"three_bytes", u"\u0800\u30c7\uffff", "\xe0\xa0\x80\xe3\x83\x87\xef\xbf\xbf"},
                    Row{"pair_lowest", u"\xd800\xdc00", "\xf0\x90\x80\x80"},
                    Row{"pair_emoji", u"a\xd83d\xde00z", "a\xf0\x9f\x98\x80z"},
                    Row{"pair_highest", u"\xdbff\xdfff", "\xf4\x8f\xbf\xbf"},
                    Row{"lone_high", u"a\xd800z", "a\xef\xbf\xbdz"},
                    Row{"lone_low", u"a\xdc00z", "a\xef\xbf\xbdz"},
                    Row{"high_at_end", u"a\xdbff", "a\xef\xbf\xbd"},
                    // Low before high is two unpaired units, not a pair.
                    Row{"reversed_pair", u"\xdc00\xd800", "\xef\xbf\xbd\xef\xbf\xbd"},
                    Row{"high_high_low", u"\xd800\xd800\xdc00", "\xef\xbf\xbd\xf0\x90\x80\x80"}),
    [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

struct CutRow {
  const char* name;
  std::u16string wide;
  // Counts the terminator, so a capacity of 4 holds at most 3 bytes of text.
  size_t capacity;
  std::string kept;
  // The length the whole text would need without its terminator. It is returned even after a cut,
  // so a result equal to or above the capacity tells the caller that text was lost.
  size_t uncut;
};

class WideToUtf8Cut : public testing::TestWithParam<CutRow> {};

TEST_P(WideToUtf8Cut, CutsBeforeTheFirstCharacterThatDoesNotFitWhole) {
  const CutRow& row = GetParam();
  char out[32];
  std::memset(out, 0x7F, sizeof out);
  EXPECT_EQ(textWideToUtf8(row.wide.c_str(), out, row.capacity), row.uncut);
  EXPECT_EQ(std::string(out), row.kept);
  for (size_t i = row.capacity; i < sizeof out; ++i) ASSERT_EQ(out[i], 0x7F) << "wrote past the capacity at " << i;
}

// With capacity 4, "ab" plus a three-byte character needs 5 bytes, so only "ab" is kept. In
// "no_later_small" two bytes are free: the first character needs three and ends the output, though
// the 'a' behind it would fit.
INSTANTIATE_TEST_SUITE_P(
    Table, WideToUtf8Cut,
    testing::Values(CutRow{"fits_exactly", u"abc", 4, "abc", 3}, CutRow{"one_short", u"abcd", 4, "abc", 4},
                    CutRow{"three_byte_split", u"ab\u30c7", 4, "ab", 5},
                    CutRow{"pair_split", u"a\xd83d\xde00", 4, "a", 5},
                    // Nothing after a cut slips in, even when it would fit.
                    CutRow{"no_later_small", u"\u30c7a", 3, "", 4}, CutRow{"capacity_one", u"a", 1, "", 1}),
    [](const testing::TestParamInfo<CutRow>& i) { return std::string(i.param.name); });

// A null text counts as empty and still gets its terminator. Capacity 0 writes nothing, not even a
// terminator, and therefore permits a null buffer; the result plus one is the size to allocate.
TEST(WideToUtf8Edges, NullTextAndZeroCapacity) {
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(textWideToUtf8(nullptr, out, sizeof out), 0u);
  EXPECT_EQ(out[0], 0);
  out[0] = 'x';
  EXPECT_EQ(textWideToUtf8(u"abc", out, 0), 3u);
  EXPECT_EQ(out[0], 'x') << "capacity 0 writes nothing";
  EXPECT_EQ(textWideToUtf8(u"abc", nullptr, 0), 3u) << "measures only";
}

TEST(WideToUtf8Edges, RandomValidTextsSurviveTheRoundTrip) {
  // The fixed seed gives the same texts on each run, so a reported round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::u16string wide;
    const int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) {
      uint32_t c;
      // Zero is redrawn because it would end the text early, and surrogates because they would
      // come back as U+FFFD.
      do {
        c = rng() % 0x110000;
      } while (c == 0 || (c >= 0xD800 && c <= 0xDFFF));
      // Splits a code point above 0xFFFF into its pair: 0x1F600 leaves 0xF600, whose upper bits
      // 0x3D give D83D and whose low ten bits 0x200 give DE00.
      if (c >= 0x10000) {
        c -= 0x10000;
        wide.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        wide.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      } else {
        wide.push_back(static_cast<char16_t>(c));
      }
    }
    // At most 39 code points of up to 4 bytes make 156 bytes, and at most 78 units come back, so
    // neither buffer can cut the text.
    char utf8[256];
    ASSERT_LT(textWideToUtf8(wide.c_str(), utf8, sizeof utf8), sizeof utf8);
    char16_t back[128];
    ASSERT_EQ(textUtf8ToWide(utf8, back, 128), wide.size()) << "round " << round;
    ASSERT_EQ(std::u16string(back), wide) << "round " << round;
  }
}

} // namespace
