// String and StringW: ownership of the shared empty text, appends, numbers, formatting
// and behaviour when the heap gives nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "foundation/memory/allocator.h"
#include "foundation/text/string.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Exercises the narrow and the wide string class through their public fields and methods, and
// watches the heap behind them. Ownership tests take a snapshot of one heap's statistics, let
// strings live and die in an inner scope, then compare a second snapshot with the first. The last
// test shuts memory down so that strings have nothing to allocate from, and has to start it again
// before it ends.
HeapStats heapStats() {
  HeapStats s{};
  heapGetStats(HEAP_SYSTEM_SLOW, &s);
  return s;
}
// Compares whole snapshots, so a change in any counter shows. Each snapshot starts zeroed, which
// keeps fields that heapGetStats might leave alone equal.
bool sameStats(const HeapStats& a, const HeapStats& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Takes length units and does not stop at a zero, so a wrong length or a stray zero inside the
// text fails the comparison.
std::u16string text(const StringW& s) { return std::u16string(s.data, static_cast<size_t>(s.length)); }

TEST(String, SharedEmptyTextIsNeverFreed) {
  const HeapStats before = heapStats();
  {
    String a;
    EXPECT_TRUE(a.isShared());
    EXPECT_EQ(a.length, 0);
    String b;
    b = a; // assigning an empty text allocates a fresh one
    a.assign("x");
    EXPECT_FALSE(a.isShared());
  }
  EXPECT_TRUE(sameStats(heapStats(), before));
  EXPECT_EQ(String::sharedEmpty()[0], 0) << "the shared text is intact";
}

TEST(String, NullTextIsAFreshEmptyText) {
  String s(nullptr);
  EXPECT_FALSE(s.isShared());
  EXPECT_EQ(s.length, 0);
  EXPECT_STREQ(s.data, "");
  s.assign(nullptr);
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(s.equals(nullptr), 1);
  EXPECT_EQ(s.equals(""), 1);
}

TEST(String, SelfAppendDoublesAndEmptyAppendAllocatesNothing) {
  String s("ab");
  // Source and destination are one object: the two units to copy must still be readable once room
  // for four has been made.
  s.append(s);
  EXPECT_STREQ(s.data, "abab");
  EXPECT_EQ(s.length, 4);
  const char* before = s.data;
  const HeapStats stats = heapStats();
  s.append("");
  s.append(static_cast<const char*>(nullptr));
  // The temporary holds the shared empty text, so it costs no heap itself and the snapshots can
  // match.
  s.append(String());
  EXPECT_EQ(s.data, before);
  EXPECT_TRUE(sameStats(heapStats(), stats));
  s.append(String("cd"));
  EXPECT_STREQ(s.data, "ababcd");
  EXPECT_EQ(s.length, 6);
}

TEST(String, AssignFromItsOwnTextKeepsTheText) {
  String s("hello world");
  s.assign(s.data + 6); // the old block must not be released before the copy
  EXPECT_STREQ(s.data, "world");
  EXPECT_EQ(s.length, 5);
  s = s;
  EXPECT_STREQ(s.data, "world");
}

TEST(String, CopiesAreIndependent) {
  String a("one");
  String b(a);
  String c;
  c = a;
  a.assign("two");
  EXPECT_STREQ(b.data, "one");
  EXPECT_STREQ(c.data, "one");
  EXPECT_EQ(b.equals("one"), 1);
  EXPECT_EQ(b.equals("one "), 0);
  EXPECT_EQ(b.equals("on"), 0);
}

struct IntCase {
  int32_t value;
  const char* text;
};
class StringInts : public testing::TestWithParam<IntCase> {};

TEST_P(StringInts, AppendIntWritesDecimal) {
  String s("n=");
  s.appendInt(GetParam().value);
  EXPECT_EQ(std::string(s.data), std::string("n=") + GetParam().text);
  EXPECT_EQ(s.length, static_cast<int32_t>(std::strlen(s.data)));
  StringW w(GetParam().value);
  // The pointer-pair constructor widens each ASCII digit to one 16-bit unit.
  EXPECT_EQ(text(w), std::u16string(GetParam().text, GetParam().text + std::strlen(GetParam().text)));
  StringW x(u"n=");
  x.appendInt(GetParam().value);
  EXPECT_EQ(x.length, s.length);
}

INSTANTIATE_TEST_SUITE_P(Values, StringInts,
                         testing::Values(IntCase{-15, "-15"}, IntCase{0, "0"}, IntCase{7, "7"},
                                         IntCase{INT32_MIN, "-2147483648"}, IntCase{INT32_MAX, "2147483647"}));

TEST(StringW, BytesWidenToUnitsOfTheSameValue) {
  // The escape \xE9 ends at 't', which is no hex digit, so this is three bytes. Where char is
  // signed, a plain conversion of \xE9 would give 0xFFE9, not 0x00E9.
  StringW w("\xE9t\xFF");
  ASSERT_EQ(w.length, 3);
  EXPECT_EQ(w.data[0], 0x00E9);
  EXPECT_EQ(w.data[2], 0x00FF);
  String narrow("caf\xE9");
  StringW fromString(narrow);
  EXPECT_EQ(fromString.data[3], 0x00E9);
  StringW appended(u"x");
  appended.append("\xE9");
  EXPECT_EQ(appended.data[1], 0x00E9);
}

TEST(StringW, ClearAndResetLeaveAFreshEmptyText) {
  StringW a;
  EXPECT_TRUE(a.isShared());
  // Clearing a text that is already empty still swaps the shared text for a block of its own.
  a.clear();
  EXPECT_FALSE(a.isShared());
  EXPECT_EQ(a.length, 0);
  EXPECT_EQ(a.data[0], 0);
  StringW b(u"full");
  b.reset();
  EXPECT_FALSE(b.isShared());
  EXPECT_EQ(b.length, 0);
}

TEST(StringW, AppendsUnitsTextsAndItself) {
  StringW w(u"ab");
  w.append(w);
  EXPECT_EQ(text(w), u"abab");
  w.appendChar(u'\u0416');
  w.append(u"!");
  w.append(StringW());
  EXPECT_EQ(text(w), u"abab\u0416!");
  StringW copy(w);
  StringW assigned;
  assigned = w;
  // Changing w after both copies were taken shows that neither reads w's block.
  w.assign(u"z");
  EXPECT_EQ(text(copy), u"abab\u0416!");
  EXPECT_EQ(text(assigned), u"abab\u0416!");
  w = w;
  EXPECT_EQ(text(w), u"z");
}

TEST(StringW, FormatIsBoundedAndEmptyResultsShareTheEmptyText) {
  StringW w;
  w.format(u"%s=%d", u"lives", 3);
  EXPECT_EQ(text(w), u"lives=3");
  std::u16string longText(300, u'x');
  w.format(u"%s", longText.c_str());
  EXPECT_EQ(w.length, STRINGW_FORMAT_UNITS - 1) << "cut to 255 units, never past the buffer";
  EXPECT_EQ(text(w), longText.substr(0, 255));
  // Unlike clear(), an empty format result goes back to the shared text.
  w.format(nullptr);
  EXPECT_TRUE(w.isShared());
  w.format(u"%s", u"");
  EXPECT_TRUE(w.isShared());
}

TEST(String, TenThousandCyclesLeaveTheHeapAsItWas) {
  const HeapStats before = heapStats();
  for (int i = 0; i < 10000; ++i) {
    String a("cycle");
    a.appendInt(i);
    String b(a);
    b.append(a);
    StringW w(b);
    w.appendChar(u'.');
    StringW v;
    v.format(u"%d-%hs", i, a.data);
  }
  EXPECT_TRUE(sameStats(heapStats(), before));
}

TEST(String, WithoutMemoryStringsStayEmptyAndNothingCrashes) {
  // The strings below live in an inner scope, so their destructors also run while there is no
  // heap, before memory starts again.
  memShutDown();
  {
    String s("abc");
    EXPECT_TRUE(s.isShared());
    EXPECT_EQ(s.length, 0);
    // The text is still the shared one, so an append that fails must not write into it.
    s.append("def");
    EXPECT_EQ(s.length, 0);
    s.appendInt(5);
    EXPECT_STREQ(s.data, "");
    String n(nullptr);
    EXPECT_TRUE(n.isShared());
    StringW w(u"abc");
    w.appendChar(u'x');
    w.clear();
    EXPECT_TRUE(w.isShared());
    EXPECT_EQ(w.length, 0);
  }
  // Later tests in the same program need the heap, so a failed restart is fatal to this test.
  ASSERT_EQ(memStartUp(testmemory::kArenaBytes, testmemory::kAudioBytes), 1);
}

} // namespace
