// Text helpers, from tables of cases. Every destination sits in a buffer whose units past
// the destination's capacity are canaries that must survive.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>
#include <string>

#include "foundation/text/text.h"

namespace {

// Checks bounded copies, appends, conversions, comparison, search and formatting. A table row
// gives the input, the expected text and the expected return value; the test body builds a
// Canaried buffer of the helper's capacity, calls the helper and compares. Return value and text
// are checked apart because many helpers report the full length even when they cut: 1000
// characters copied into 768 store 767 and return 1000. Canaried allocates more than the capacity
// it stands for, so a short overrun lands in memory the test can read and report.
template <typename Unit>
struct Canaried {
  // An overrun is only seen, and only stays inside the vector, up to this many units.
  static constexpr size_t kSlack = 32;
  // Non-zero, so a missing terminator cannot pass for one: text() would then run on to the full
  // capacity, one unit more than a terminated text can hold.
  static constexpr Unit kCanary = static_cast<Unit>(sizeof(Unit) == 1 ? 0xAB : 0xABCD);
  // The units below the capacity start as canaries too, which lets a test see that a call wrote
  // nothing at all.
  explicit Canaried(size_t bound) : capacity(bound), units(bound + kSlack, kCanary) {}
  Unit* data() { return units.data(); }
  bool canariesIntact() const {
    for (size_t i = capacity; i < units.size(); ++i)
      if (units[i] != kCanary) return false;
    return true;
  }
  // Stops at the capacity even without a terminator, so the canaries never become part of the
  // text.
  std::basic_string<Unit> text() const {
    size_t n = 0;
    while (n < capacity && units[n]) ++n;
    return std::basic_string<Unit>(units.data(), n);
  }
  size_t capacity;
  std::vector<Unit> units;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }
std::u16string repeatW(char16_t c, size_t n) { return std::u16string(n, c); }

// [SECTION] 8-bit copies and appends

struct CopyCase {
  const char* name;
  std::string source;
  // A std::string cannot stand for a null pointer, so the row asks for one with this flag.
  bool nullSource;
  size_t size;
  std::string expected;
  // Length of the whole source, whatever was stored; 0 for a null source.
  int32_t result;
};

class StrCopyBounded : public testing::TestWithParam<CopyCase> {};

TEST_P(StrCopyBounded, CutsTerminatesAndReportsTheFullLength) {
  const CopyCase& c = GetParam();
  Canaried<char> out(c.size);
  const int32_t r = strCopyBounded(out.data(), c.nullSource ? nullptr : c.source.c_str(), c.size);
  EXPECT_EQ(r, c.result);
  EXPECT_TRUE(out.canariesIntact());
  // With size 0 even the first unit lies past the capacity, and text() would be empty whatever was
  // written there, so the unit itself is checked.
  if (c.size == 0) {
    EXPECT_EQ(out.units[0], Canaried<char>::kCanary) << "size 0 writes nothing";
  } else {
    EXPECT_EQ(out.text(), c.expected);
  }
}

// The size counts the terminator. "cut" has size 4, so it keeps "abc" plus the zero and returns 6;
// "exact" fills the same 4 bytes with nothing lost and returns 3. With size 1 there is room for
// the terminator alone.
INSTANTIATE_TEST_SUITE_P(Cases, StrCopyBounded,
                         testing::Values(CopyCase{"cut", "abcdef", false, 4, "abc", 6},
                                         CopyCase{"fits", "abc", false, 768, "abc", 3},
                                         CopyCase{"exact", "abc", false, 4, "abc", 3},
                                         CopyCase{"long", repeat('x', 1000), false, 768, repeat('x', 767), 1000},
                                         CopyCase{"size1", "abc", false, 1, "", 3},
                                         CopyCase{"size0", "abc", false, 0, "", 3},
                                         CopyCase{"null", "", true, 10, "", 0}),
                         [](const auto& row) { return row.param.name; });

struct AppendCase {
  const char* name;
  std::string initial;
  bool unterminated; // the destination is 768 non-zero bytes
  std::string source;
  std::string expected;
  // Old length plus source length, before any cut: 760 + 10 = 770.
  int32_t result;
};

class StrAppendBounded : public testing::TestWithParam<AppendCase> {};

TEST_P(StrAppendBounded, StaysWithinTheBuffer) {
  const AppendCase& c = GetParam();
  Canaried<char> out(TEXT_BUFFER_CHARS);
  // All 768 bytes are 'u', so a search for the end must stop at the buffer's edge. The old text
  // then counts as 767 long, the last byte becomes the terminator, and 767 + 3 gives the expected
  // 770.
  if (c.unterminated)
    std::memset(out.data(), 'u', TEXT_BUFFER_CHARS);
  else
    std::memcpy(out.data(), c.initial.c_str(), c.initial.size() + 1);
  EXPECT_EQ(strAppendBounded(out.data(), c.source.c_str()), c.result);
  EXPECT_EQ(out.text(), c.expected);
  EXPECT_TRUE(out.canariesIntact());
}

// In "at760" seven places are left before the terminator, so "0123456" goes in and "789" is
// dropped. In "full" nothing fits, yet the result still counts the extra character: 768.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrAppendBounded,
    testing::Values(AppendCase{"short", "ab", false, "cd", "abcd", 4},
                    AppendCase{"at760", repeat('a', 760), false, "0123456789", repeat('a', 760) + "0123456", 770},
                    AppendCase{"full", repeat('a', 767), false, "x", repeat('a', 767), 768},
                    AppendCase{"empty", "", false, "", "", 0},
                    AppendCase{"unterminated", "", true, "xyz", repeat('u', 767), 770}),
    [](const auto& row) { return row.param.name; });

struct GroupCase {
  const char* name;
  std::string digits;
  std::string expected;
  int32_t result;
};

class TextGroupDigits : public testing::TestWithParam<GroupCase> {};

TEST_P(TextGroupDigits, InsertsCommasFromTheRight) {
  const GroupCase& c = GetParam();
  Canaried<char> out(TEXT_BUFFER_CHARS);
  EXPECT_EQ(textGroupDigits(c.digits.c_str(), out.data()), c.result);
  EXPECT_EQ(out.text(), c.expected);
  EXPECT_TRUE(out.canariesIntact());
}

// Builds the expected text on its own, from the left: a comma goes before digit i when the digits
// still to come are a multiple of three, except before the first. For n = 7 that is at i = 1 (6
// left) and i = 4 (3 left), giving 9,999,999.
std::string groupedNines(size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) {
    if (i && (n - i) % 3 == 0) r += ',';
    r += '9';
  }
  return r;
}

// "longest" has 767 digits and needs 766 / 3 = 255 commas, so the full length is 767 + 255 = 1022,
// while the buffer keeps the first 767 characters of the grouped text.
INSTANTIATE_TEST_SUITE_P(Cases, TextGroupDigits,
                         testing::Values(GroupCase{"million", "1234567", "1,234,567", 9},
                                         GroupCase{"thousand", "1000", "1,000", 5},
                                         GroupCase{"hundred", "100", "100", 3}, GroupCase{"one", "7", "7", 1},
                                         GroupCase{"empty", "", "", 0},
                                         GroupCase{"longest", repeat('9', 767), groupedNines(767).substr(0, 767), 1022}),
                         [](const auto& row) { return row.param.name; });

// Every character next to a digit range ('/', ':', '@', 'G', '`', 'g') is no digit.
TEST(TextHexDigit, DigitsOfBothCasesAndTheirNeighbours) {
  const struct {
    char c;
    int32_t value;
  } cases[] = {{'0', 0},   {'9', 9},   {'a', 10},  {'f', 15},  {'A', 10},  {'F', 15}, {'/', -1},
               {':', -1},  {'@', -1},  {'G', -1},  {'`', -1},  {'g', -1},  {'\0', -1}, {'\xFF', -1}};
  // The message prints the character as a number, as '\0' and '\xFF' would be unreadable.
  for (const auto& c : cases) EXPECT_EQ(textHexDigit(c.c), c.value) << static_cast<int>(c.c);
}

// [SECTION] Wide copies and appends

TEST(WideCopyBounded, CutsAt767) {
  Canaried<char16_t> out(TEXT_BUFFER_CHARS);
  const std::u16string source = repeatW(u'w', 1000);
  EXPECT_EQ(wideCopyBounded(out.data(), source.c_str()), 1000);
  EXPECT_EQ(out.text(), repeatW(u'w', 767));
  EXPECT_TRUE(out.canariesIntact());
  // The buffer still holds 767 units of 'w', so only a terminator written right after "ab" makes
  // this pass.
  EXPECT_EQ(wideCopyBounded(out.data(), u"ab"), 2);
  EXPECT_EQ(out.text(), u"ab");
  // A null source empties the destination rather than leaving the old text.
  EXPECT_EQ(wideCopyBounded(out.data(), nullptr), 0);
  EXPECT_EQ(out.text(), u"");
}

// One row serves both appends, so narrowSource, widened byte by byte, must equal wideSource; they
// share one expected text and one result.
struct WideAppendCase {
  const char* name;
  std::u16string initial;
  std::string narrowSource; // used by wideAppendNarrow
  std::u16string wideSource; // used by wideAppend
  std::u16string expected;
  int32_t result;
};

class WideAppends : public testing::TestWithParam<WideAppendCase> {};

TEST_P(WideAppends, NarrowAndWideAppendsStayWithinTheBuffer) {
  const WideAppendCase& c = GetParam();
  Canaried<char16_t> out(TEXT_BUFFER_CHARS);
  // memcpy counts bytes: two for each unit, and one more unit for the terminator. In the "full"
  // row that is 768 units, exactly the buffer.
  std::memcpy(out.data(), c.initial.c_str(), (c.initial.size() + 1) * 2);
  EXPECT_EQ(wideAppendNarrow(out.data(), c.narrowSource.c_str()), c.result) << "narrow";
  EXPECT_EQ(out.text(), c.expected) << "narrow";
  EXPECT_TRUE(out.canariesIntact()) << "narrow";
  // Puts the first text back; otherwise the wide append would go on from the narrow one's result.
  std::memcpy(out.data(), c.initial.c_str(), (c.initial.size() + 1) * 2);
  EXPECT_EQ(wideAppend(out.data(), c.wideSource.c_str()), c.result) << "wide";
  EXPECT_EQ(out.text(), c.expected) << "wide";
  EXPECT_TRUE(out.canariesIntact()) << "wide";
}

// "short" also checks widening: the byte 0xE9 must become the unit 0x00E9. "longSource" starts
// empty, so 767 of its 900 units are stored and 900 is returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideAppends,
    testing::Values(WideAppendCase{"short", u"ab", "c\xE9", u"c\u00E9", u"abc\u00E9", 4},
                    WideAppendCase{"at760", repeatW(u'a', 760), repeat('z', 10), repeatW(u'z', 10),
                                   repeatW(u'a', 760) + repeatW(u'z', 7), 770},
                    WideAppendCase{"longSource", u"", repeat('q', 900), repeatW(u'q', 900), repeatW(u'q', 767), 900},
                    WideAppendCase{"full", repeatW(u'a', 767), "x", u"x", repeatW(u'a', 767), 768}),
    [](const auto& row) { return row.param.name; });

TEST(WideFromNarrow, WidensBytesAndStopsAt767) {
  Canaried<char16_t> out(TEXT_BUFFER_CHARS);
  const std::string source = repeat('\xE9', 5000);
  // The return value counts all 5000 bytes although only 767 units are stored.
  EXPECT_EQ(wideFromNarrow(out.data(), source.c_str()), 5000);
  EXPECT_EQ(out.text(), repeatW(u'\u00E9', 767));
  EXPECT_TRUE(out.canariesIntact());
  EXPECT_EQ(wideFromNarrow(out.data(), "A\x80"), 2);
  EXPECT_EQ(out.text(), u"A\u0080");
}

struct CopyNCase {
  const char* name;
  std::u16string source;
  size_t n;
  std::u16string expectedUnits; // all n units
};

class WideCopyN : public testing::TestWithParam<CopyNCase> {};

TEST_P(WideCopyN, FillsExactlyNUnits) {
  const CopyNCase& c = GetParam();
  // The capacity is exactly n, so a terminator written after n units would hit a canary.
  Canaried<char16_t> out(c.n);
  wideCopyN(out.data(), c.source.c_str(), c.n);
  // Compares all n units instead of using text(), which would stop at the first zero and miss
  // wrong padding.
  EXPECT_EQ(std::u16string(out.data(), c.n), c.expectedUnits);
  EXPECT_TRUE(out.canariesIntact());
}

// The length 5 is passed for "padded" because a string built from the literal alone would end at
// its first zero. A source shorter than n is filled up with zeros; one of n units or more leaves
// no terminator, as "exact" and "longer" show.
INSTANTIATE_TEST_SUITE_P(Cases, WideCopyN,
                         testing::Values(CopyNCase{"padded", u"ab", 5, std::u16string(u"ab\0\0\0", 5)},
                                         CopyNCase{"exact", u"abcde", 5, u"abcde"},
                                         CopyNCase{"longer", u"abcdefg", 3, u"abc"},
                                         CopyNCase{"zero", u"abc", 0, u""}),
                         [](const auto& row) { return row.param.name; });

struct NarrowCase {
  const char* name;
  std::u16string source;
  size_t len;
  std::string expected;
  // 1 when the whole source fitted with its terminator, 0 when it was cut.
  int32_t result;
};

class NarrowFromWide : public testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowFromWide, MapsUnitsAndForcesTheLastByte) {
  const NarrowCase& c = GetParam();
  Canaried<char> out(c.len);
  EXPECT_EQ(narrowFromWide(out.data(), c.source.c_str(), c.len), c.result);
  EXPECT_TRUE(out.canariesIntact());
  // With len 0 there is no text to compare; the canary check above already shows that nothing was
  // written.
  if (c.len) {
    EXPECT_EQ(out.text(), c.expected);
  }
}

// A unit that does not fit in a byte becomes '_', so U+0416 gives "A_B", while U+00E9 stays the
// byte 0xE9. "exactFit" needs 3 bytes for two letters and the zero; with len 1 only the zero fits,
// which counts as cut.
INSTANTIATE_TEST_SUITE_P(Cases, NarrowFromWide,
                         testing::Values(NarrowCase{"fits", u"A\u0416B", 8, "A_B", 1},
                                         NarrowCase{"cut", u"A\u0416B", 2, "A", 0},
                                         NarrowCase{"exactFit", u"AB", 3, "AB", 1},
                                         NarrowCase{"oneUnit", u"AB", 1, "", 0},
                                         NarrowCase{"latin1", u"\u00E9", 4, "\xE9", 1},
                                         NarrowCase{"lenZero", u"AB", 0, "", 0}),
                         [](const auto& row) { return row.param.name; });

// [SECTION] Numbers, comparison, search

struct IntCase {
  int32_t value;
  std::u16string expected;
};

class WideFromInt : public testing::TestWithParam<IntCase> {};

TEST_P(WideFromInt, WritesDecimal) {
  // Twelve units are just enough for the longest value: "-2147483648" has 11 characters, plus the
  // terminator.
  Canaried<char16_t> out(12);
  EXPECT_EQ(wideFromInt(GetParam().value, out.data()), static_cast<int32_t>(GetParam().expected.size()));
  EXPECT_EQ(out.text(), GetParam().expected);
  EXPECT_TRUE(out.canariesIntact());
}

// INT32_MIN is the edge case: its positive value does not fit in an int32_t, so simply negating it
// would overflow.
INSTANTIATE_TEST_SUITE_P(Cases, WideFromInt,
                         testing::Values(IntCase{0, u"0"}, IntCase{-15, u"-15"}, IntCase{1234567, u"1234567"},
                                         IntCase{INT32_MAX, u"2147483647"}, IntCase{INT32_MIN, u"-2147483648"}));

struct CompareCase {
  const char16_t* a;
  const char16_t* b;
  int32_t expected;
};

class WideCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(WideCompare, OrdersByUnsignedUnits) { EXPECT_EQ(wideCompare(GetParam().a, GetParam().b), GetParam().expected); }

// Units compare as unsigned: as a signed 16-bit value 0xFFFF would be -1 and sort before 'a'.
// Where one text is the start of the other, the shorter comes first. Null compares equal to the
// empty text.
INSTANTIATE_TEST_SUITE_P(Cases, WideCompare,
                         testing::Values(CompareCase{u"ab", u"abc", -1}, CompareCase{u"abc", u"ab", 1},
                                         CompareCase{u"abc", u"abc", 0}, CompareCase{u"\uFFFF", u"a", 1},
                                         CompareCase{u"a", u"\u8000", -1}, CompareCase{nullptr, u"", 0},
                                         CompareCase{u"", u"", 0}));

TEST(WideFind, FindsTheFirstOccurrence) {
  const char16_t* text = u"hello world, world";
  // The result points into the searched text. "world" stands at 6 and again at 13, so this shows
  // that the first one is taken.
  EXPECT_EQ(wideFind(text, u"world"), text + 6);
  EXPECT_EQ(wideFind(text, u"o w"), text + 4);
  EXPECT_EQ(wideFind(text, u""), text);
  // "world" matches at both places but the sixth letter does not, the second time because the text
  // has ended.
  EXPECT_EQ(wideFind(text, u"worlds"), nullptr);
  EXPECT_EQ(wideFind(u"", u"a"), nullptr);
  EXPECT_EQ(wideFind(nullptr, u"a"), nullptr);
}

// [SECTION] Formatter

struct FormatCase {
  const char* name;
  size_t capacity;
  // Each row has its own argument list, which a plain field could not hold, so the row stores the
  // whole call and leaves buffer and capacity open.
  std::function<int32_t(char16_t*, size_t)> run;
  std::u16string expected;
  // Full length before any cut, or -1 for a format that is malformed.
  int32_t result;
};

class WideFormatCases : public testing::TestWithParam<FormatCase> {};

TEST_P(WideFormatCases, FormatsWithinCapacity) {
  const FormatCase& c = GetParam();
  Canaried<char16_t> out(c.capacity);
  EXPECT_EQ(c.run(out.data(), c.capacity), c.result);
  EXPECT_EQ(out.text(), c.expected);
  EXPECT_TRUE(out.canariesIntact());
}

// Wraps one wideFormat call in a lambda without captures; the arguments are evaluated when the
// test runs it, not when the table is built.
#define FMT(...) [](char16_t* o, size_t n) { return wideFormat(o, n, __VA_ARGS__); }

// "short" shows the narrowing by length prefix: 70000 - 65536 = 4464 and 257 - 256 = 1. In
// "precision", zero with precision 0 prints no digits, hence the two bars side by side. "cut"
// keeps 7 of 10 units in a capacity of 8 and returns 10. "float" turns -2.25 into -2.2 because an
// exact tie rounds to the even digit. Both rows that return -1 keep the "ab" written before the
// bad conversion.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideFormatCases,
    testing::Values(
        FormatCase{"int", 64, FMT(u"%d|%i", 42, -7), u"42|-7", 5},
        FormatCase{"widths", 64, FMT(u"[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 3, 3), u"[   42][42   ][-0042][+3][ 3]", 29},
        FormatCase{"hex", 64, FMT(u"%x %X %#x %o %#o", 255u, 255u, 255u, 8u, 8u), u"ff FF 0xff 10 010", 17},
        FormatCase{"precision", 64, FMT(u"%.3d|%.0d|%8.3d", 5, 0, 5), u"005||     005", 13},
        FormatCase{"long", 64, FMT(u"%lld %I64d %llu", LLONG_MIN, 5LL, ULLONG_MAX),
                   u"-9223372036854775808 5 18446744073709551615", 43},
        FormatCase{"short", 64, FMT(u"%hd %hhu", 70000, 257), u"4464 1", 6},
        FormatCase{"star", 64, FMT(u"[%*d][%-*d][%.*s]", 4, 1, 3, 2, 2, u"abc"), u"[   1][2  ][ab]", 15},
        FormatCase{"texts", 64, FMT(u"%s %ls %hs %S", u"w\u0416", u"l", "n\xE9", "S"), u"w\u0416 l n\u00E9 S", 9},
        FormatCase{"chars", 64, FMT(u"%c%C%hc%%", u'\u0416', 'a', 'b'), u"\u0416ab%", 4},
        FormatCase{"nulls", 64, FMT(u"%s|%hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
                   u"(null)|(null)", 13},
        FormatCase{"float", 64, FMT(u"%.2f %e %g %5.1f", 3.14159, 1.0, 0.5, -2.25), u"3.14 1.000000e+00 0.5  -2.2", 27},
        FormatCase{"cut", 8, FMT(u"%s", u"0123456789"), u"0123456", 10},
        FormatCase{"cutNumber", 4, FMT(u"%d", 123456), u"123", 6},
        FormatCase{"capacityOne", 1, FMT(u"%d", 5), u"", 1},
        FormatCase{"malformed", 64, FMT(u"ab%q", 1), u"ab", -1},
        FormatCase{"trailingPercent", 64, FMT(u"ab%"), u"ab", -1},
        FormatCase{"nullFormat", 64, FMT(nullptr), u"", 0}),
    [](const auto& row) { return row.param.name; });

#undef FMT

TEST(WideFormat, CapacityZeroWritesNothing) {
  char16_t unit = u'#';
  // Even with no room the length is worked out, so 12345 still reports 5 and the unit keeps its
  // '#'.
  EXPECT_EQ(wideFormat(&unit, 0, u"%d", 12345), 5);
  EXPECT_EQ(unit, u'#');
}

} // namespace
