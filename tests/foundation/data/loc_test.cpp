// String tables over byte images: the writer's layout, lookups across tables, the two
// formatters, malformed images and a mutation loop.

#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "foundation/containers/byte_reader.h"
#include "foundation/data/loc.h"
#include "foundation/data/loc_internal.h"
#include "foundation/data/loc_writer.h"
#include "foundation/text/name_hash.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Registers string table images straight from memory and checks what lookups and formatters make
// of them. Images come from the writer, from a pinned byte array or from deliberate damage to
// either, and a registered table refers to the caller's bytes, so those must stay alive until the
// tables are reset. The LocTest fixture keeps that order by storing images and resetting tables
// around each test. Parameterized suites build on it for the formatters and the malformed images,
// and a seeded loop tries random damage. A last suite covers the writer's plain text files and
// needs no tables.
std::vector<uint8_t> compile(const std::string& text) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(langWriterCompileText(text, &out, &error)) << error;
  return out;
}

// Null turns into an empty string, which keeps a failed lookup from crashing the comparison. Tests
// that must tell a missing text from an empty one compare the pointer itself.
std::u16string u(const char16_t* t) { return t ? std::u16string(t) : std::u16string(); }

// Tables are global state, so they are reset on both sides of each test. The images are members
// and die only after TearDown, when no table refers to them any more.
class LocTest : public testing::Test {
protected:
  void SetUp() override { locResetTables(nullptr); }
  void TearDown() override { locResetTables(nullptr); }
  // Images must outlive their registration.
  const std::vector<uint8_t>& keep(std::vector<uint8_t> b) {
    // Growing a deque at its end leaves the existing elements in place, so references returned
    // earlier stay valid while more images are added. With a vector they could dangle.
    images.push_back(std::move(b));
    return images.back();
  }
  std::deque<std::vector<uint8_t>> images;
};

// "K=Hi": header, table, entry, text.
const uint8_t kGoldenOneKey[] = {
    0x10, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, // header: table 16, count 1
    0x14, 0, 0, 0,                                         // entry 0 at 20
    0x20, 0, 0, 0, 0, 0, 0, 0, 0x18, 0x98, 0x0E, 0xE1,     // text 32, hash of "K"
    'H', 0, 'i', 0, 0, 0};

TEST_F(LocTest, WriterEmitsThePinnedLayout) {
  // Pins the hash first: 0xE10E9818 is stored low byte first as 18 98 0E E1 in the array. If the
  // hash changed, the layout comparison would fail for a reason unrelated to the layout.
  ASSERT_EQ(static_cast<uint32_t>(nameHash("K")), 0xE10E9818u);
  EXPECT_EQ(compile("K=Hi\n"), std::vector<uint8_t>(std::begin(kGoldenOneKey), std::end(kGoldenOneKey)));
}

TEST_F(LocTest, ReaderReadsThePinnedBytes) {
  ASSERT_EQ(locRegisterTable("Golden", kGoldenOneKey, sizeof kGoldenOneKey, nullptr), 1);
  EXPECT_EQ(locTablesLoaded(), 1);
  // The lower-case k finds the entry stored for K, so lookups do not depend on the case of the
  // key.
  EXPECT_EQ(u(locGetText("k")), u"Hi");
  EXPECT_EQ(locHasText("K"), 1);
  EXPECT_EQ(locHasText("L"), 0);
  EXPECT_EQ(locGetText("L"), nullptr);
}

TEST_F(LocTest, EveryKeyIsFoundWhateverItsHashSign) {
  // Enough keys that both signs occur and the search takes several steps.
  std::string text;
  std::vector<std::string> keys;
  bool negative = false, positive = false;
  for (int i = 0; i < 60; ++i) {
    keys.push_back("KEY_" + std::to_string(i));
    text += keys.back() + "=text " + std::to_string(i) + "\n";
    (nameHash(keys.back().c_str()) < 0 ? negative : positive) = true;
  }
  // Guards the test's own premise: if all the hashes had one sign, the lookups below would no
  // longer show that the sign makes no difference.
  ASSERT_TRUE(negative && positive);
  const std::vector<uint8_t>& b = keep(compile(text));
  ASSERT_EQ(locRegisterTable("Many", b.data(), static_cast<uint32_t>(b.size()), nullptr), 1);
  for (int i = 0; i < 60; ++i) {
    const std::string digits = std::to_string(i);
    // The digits are plain ASCII, so widening each char gives the right UTF-16 unit.
    const std::u16string want = u"text " + std::u16string(digits.begin(), digits.end());
    EXPECT_EQ(u(locGetText(keys[i].c_str())), want) << keys[i];
  }
}

TEST_F(LocTest, FirstLoadedTableWinsAndLaterOnesFillGaps) {
  const std::vector<uint8_t>& a = keep(compile("SHARED=from a\nONLY_A=a\n"));
  const std::vector<uint8_t>& b = keep(compile("SHARED=from b\nONLY_B=b\n"));
  ASSERT_EQ(locRegisterTable("A", a.data(), static_cast<uint32_t>(a.size()), nullptr), 1);
  ASSERT_EQ(locRegisterTable("B", b.data(), static_cast<uint32_t>(b.size()), nullptr), 1);
  // Tables are asked in the order they were registered. SHARED stops at A, while ONLY_B is not in
  // A and falls through to B.
  EXPECT_EQ(u(locGetText("SHARED")), u"from a");
  EXPECT_EQ(u(locGetText("ONLY_B")), u"b");
}

TEST_F(LocTest, NinthTableAndRepeatedNameAreRefused) {
  // One image serves all the slots: tables are told apart by name, and the same bytes may be
  // registered more than once.
  const std::vector<uint8_t>& b = keep(compile("X=1\n"));
  for (int i = 0; i < LOC_TABLE_COUNT; ++i) {
    std::string name = "T";
    name += std::to_string(i);
    ASSERT_EQ(locRegisterTable(name.c_str(), b.data(), static_cast<uint32_t>(b.size()), nullptr), 1);
  }
  // T3 is a repeated name, but the pool is full here as well, so either rule could refuse it. The
  // next test checks the name rule while slots are still free.
  EXPECT_EQ(locRegisterTable("T3", b.data(), static_cast<uint32_t>(b.size()), nullptr), 0);
  EXPECT_EQ(locRegisterTable("Ninth", b.data(), static_cast<uint32_t>(b.size()), nullptr), 0);
  EXPECT_EQ(locTableCount(), LOC_TABLE_COUNT);
}

TEST_F(LocTest, RepeatedNameRefusedBeforeThePoolIsFull) {
  const std::vector<uint8_t>& b = keep(compile("X=1\n"));
  ASSERT_EQ(locRegisterTable("Win32", b.data(), static_cast<uint32_t>(b.size()), nullptr), 1);
  // The names differ only in case and still count as the same table.
  EXPECT_EQ(locRegisterTable("WIN32", b.data(), static_cast<uint32_t>(b.size()), nullptr), 0);
  EXPECT_EQ(locTableCount(), 1);
}

TEST_F(LocTest, OddAlignedTextsAreCopied) {
  std::vector<uint8_t> odd;
  std::string error;
  // The final true asks the writer to place the texts at odd offsets, where a char16_t may not be
  // read in place.
  ASSERT_TRUE(langWriterBuild({{nameHash("A"), u"alpha"}, {nameHash("B"), u"beta"}}, &odd, &error, true)) << error;
  // The image itself at an odd address too: every text then lies at an even one.
  std::vector<uint8_t>& shifted = const_cast<std::vector<uint8_t>&>(keep(std::vector<uint8_t>(odd.size() + 1, 0)));
  // Moves each text by one byte: a text at offset 33 now lies at 34 from the start of the buffer.
  std::memcpy(shifted.data() + 1, odd.data(), odd.size());
  const std::vector<uint8_t>& plain = keep(odd);
  // keep may be called again while shifted is in use, because the deque does not move its
  // elements.
  ASSERT_EQ(locRegisterTable("Odd", plain.data(), static_cast<uint32_t>(plain.size()), nullptr), 1);
  ASSERT_EQ(locRegisterTable("Shifted", shifted.data() + 1, static_cast<uint32_t>(odd.size()), nullptr), 1);
  const char16_t* a = locGetText("A");
  ASSERT_NE(a, nullptr);
  // The pointer handed out has to be aligned even though the stored text is not, so it cannot
  // point into this image.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(char16_t), 0u);
  EXPECT_EQ(u(a), u"alpha");
  // Index 1 is the second table registered, Shifted.
  const StringTable* t = locTableAt(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t->entries[0].text) % alignof(char16_t), 0u);
  EXPECT_EQ(t->copies, nullptr); // shifted by one, the odd offsets land on even addresses
}

// [SECTION] Formatting

struct FormatCase {
  const char* name;
  std::u16string text;
  // Only a pointer, so the text behind it has to live until the test runs. Null removes the
  // placeholders instead of filling them.
  const char16_t* argument;
  std::u16string expected;
};

std::u16string repeat(char16_t c, size_t n) { return std::u16string(n, c); }

std::vector<FormatCase> formatCases() {
  // Static because a case keeps longArg.c_str(), which is read when the tests run, long after this
  // function has returned.
  static const std::u16string longArg = repeat(u'a', 800);
  // The output holds 768 units, 767 of text and a terminator. In PlaceholderAt766 the 766 units of
  // q leave room for one more, so AB is cut to A. In ArgumentCutTo767 the < takes one unit and
  // leaves 766 for the argument.
  return {
      {"Plain", u"no placeholder", u"X", u"no placeholder"},
      {"LowerS", u"file %s missing", u"a.eds", u"file a.eds missing"},
      {"UpperS", u"[%S]", u"x", u"[x]"},
      {"FullWidthPercent", u"<\xFF05s>", u"w", u"<w>"},
      {"FullWidthUpper", u"<\xFF05S>", u"w", u"<w>"},
      {"EveryPlaceholder", u"%s+%s", u"1", u"1+1"},
      {"NullArgumentRemoves", u"a%Sb", nullptr, u"ab"},
      {"LoneTrailingPercent", u"100%", u"x", u"100%"},
      {"PercentThenOther", u"%d %x", u"x", u"%d %x"},
      {"TextCutTo767", repeat(u'z', 800), u"x", repeat(u'z', 767)},
      {"ArgumentCutTo767", u"<%s>", longArg.c_str(), std::u16string(u"<").append(766, u'a')},
      {"PlaceholderAt766", repeat(u'q', 766) + u"%s", u"AB", repeat(u'q', 766) + u"A"},
      {"PlaceholderAt767NotReplaced", repeat(u'q', 767) + u"%s", u"AB", repeat(u'q', 767)},
      // 384 removed placeholders leave the output empty, but the next one starts at
      // source unit 768: the bound is on the source position, so it stays as written.
      {"PlaceholderPastSource767KeptAfterShrinking", [] {
         std::u16string t;
         for (int i = 0; i < 384; ++i) t += u"%S";
         return t + u"%s!";
       }(), nullptr, u"%s!"},
  };
}

class LocFormat : public LocTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(LocFormat, FillsTheBuffer) {
  const FormatCase& c = GetParam();
  std::vector<uint8_t> b;
  std::string error;
  // Builds from a hash and a text directly, so the case's text does not pass through the key=value
  // syntax.
  ASSERT_TRUE(langWriterBuild({{nameHash("MSG"), c.text}}, &b, &error)) << error;
  const std::vector<uint8_t>& img = keep(b);
  ASSERT_EQ(locRegisterTable("F", img.data(), static_cast<uint32_t>(img.size()), nullptr), 1);
  // Eight units of # follow the formatter's 768. The check on index 768 sees the first unit
  // written past the end.
  std::vector<char16_t> buffer(LOC_TEXT_UNITS + 8, u'#');
  ASSERT_EQ(locFormatText(buffer.data(), nameHash("MSG"), c.argument), 1);
  EXPECT_EQ(u(buffer.data()), c.expected);
  EXPECT_EQ(buffer[LOC_TEXT_UNITS], u'#') << "wrote past the 768-unit buffer";
}

INSTANTIATE_TEST_SUITE_P(Cases, LocFormat, testing::ValuesIn(formatCases()),
                         [](const testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

struct NumberCase {
  const char* name;
  std::u16string text;
  // INT32_MIN is among the values because its magnitude, 2147483648, does not fit a positive
  // int32_t, so a formatter cannot simply negate it.
  int32_t value;
  std::u16string expected;
};

class LocNumber : public LocTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(LocNumber, FillsTheNumber) {
  const NumberCase& c = GetParam();
  std::vector<uint8_t> b;
  std::string error;
  // locFormatNumberMessage takes no key, so the case's text has to be stored under the one it
  // looks up.
  ASSERT_TRUE(langWriterBuild({{nameHash(LOC_NUMBER_MESSAGE_KEY), c.text}}, &b, &error)) << error;
  const std::vector<uint8_t>& img = keep(b);
  ASSERT_EQ(locRegisterTable("N", img.data(), static_cast<uint32_t>(img.size()), nullptr), 1);
  char16_t buffer[LOC_TEXT_UNITS];
  ASSERT_EQ(locFormatNumberMessage(buffer, c.value), 1);
  EXPECT_EQ(u(buffer), c.expected);
}

// In FullWidth the literal is split after \xFF05 because d is a hex digit and would extend the
// escape. The s and S in the earlier format cases are not hex digits and need no split.
INSTANTIATE_TEST_SUITE_P(Cases, LocNumber,
                         testing::Values(NumberCase{"Negative", u"error %d.", -2005, u"error -2005."},
                                         NumberCase{"Smallest", u"%D", INT32_MIN, u"-2147483648"},
                                         NumberCase{"FullWidth", u"\xFF05" u"d!", 7, u"7!"},
                                         NumberCase{"StringPlaceholderKept", u"%s %d", 1, u"%s 1"}),
                         [](const testing::TestParamInfo<NumberCase>& i) { return std::string(i.param.name); });

TEST_F(LocTest, FormattersGiveZeroWithoutTheKey) {
  // The # marks the buffer as untouched: a formatter that finds no text returns 0 and must not
  // even write a terminator.
  char16_t buffer[LOC_TEXT_UNITS] = {u'#'};
  EXPECT_EQ(locFormatText(buffer, nameHash("MSG"), u"x"), 0);
  EXPECT_EQ(locFormatNumberMessage(buffer, 1), 0);
  EXPECT_EQ(buffer[0], u'#');
}

// [SECTION] Malformed images

std::vector<uint8_t> patched(std::vector<uint8_t> b, size_t at, uint32_t v) {
  // Overwrites four bytes at a byte offset and first grows a short image with zeros. The image is
  // passed by value, so the source stays whole, and memcpy allows an offset of any alignment.
  if (b.size() < at + 4) b.resize(at + 4, 0);
  std::memcpy(b.data() + at, &v, 4);
  return b;
}

struct BadImage {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<BadImage> badImages() {
  // The good image is 38 bytes long and its last two are the terminator. Cutting it to 36 removes
  // the terminator, and cutting it to 37 leaves half of it.
  const std::vector<uint8_t> g(std::begin(kGoldenOneKey), std::end(kGoldenOneKey));
  std::vector<uint8_t> cut = g;
  cut.resize(cut.size() - 2); // the terminator gone
  std::vector<uint8_t> oddEnd = g;
  oddEnd.resize(oddEnd.size() - 1); // half a terminator
  // The patches hit one field each: offset 0 is the table's position, 8 the count, 16 the entry's
  // offset and 20 the text's offset. EntryPastEnd points at byte 30, where a 12-byte entry would
  // end at 42 in a file of 38. CountOverTheFile uses a count whose size at 4 bytes each is
  // 0x80000000, too large for a signed 32-bit number. TablePastEnd is so near the top of the range
  // that adding 4 wraps round to 2.
  return {
      {"Empty", {}},
      {"HeaderCut", {16, 0, 0, 0, 0, 0, 0, 0}},
      {"NegativeCount", patched(g, 8, 0xFFFFFFFFu)},
      {"CountOverTheFile", patched(g, 8, 0x20000000u)},
      {"TablePastEnd", patched(g, 0, 0xFFFFFFFEu)},
      {"EntryPastEnd", patched(g, 16, static_cast<uint32_t>(g.size() - 8))},
      {"TextPastEnd", patched(g, 20, 0x7FFFFFFFu)},
      {"Unterminated", cut},
      {"HalfTerminator", oddEnd},
  };
}

class LocMalformed : public LocTest, public testing::WithParamInterface<BadImage> {};

TEST_P(LocMalformed, IsRefusedWhole) {
  const BadImage& c = GetParam();
  // Comes before the registration, so that a message left by an earlier case cannot pass the check
  // below.
  byteReaderCorrupt(nullptr);
  EXPECT_EQ(locRegisterTable("Bad", c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), nullptr), 0);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(std::string(byteReaderLastCorruption()).rfind("string table: ", 0), 0u)
      << "every bad image leaves through the one corrupt exit: " << byteReaderLastCorruption();
  // Both counts stay at zero: a refused image may not leave a half-filled slot behind.
  EXPECT_EQ(locTableCount(), 0);
  EXPECT_EQ(locTablesLoaded(), 0);
}

INSTANTIATE_TEST_SUITE_P(Images, LocMalformed, testing::ValuesIn(badImages()),
                         [](const testing::TestParamInfo<BadImage>& i) { return std::string(i.param.name); });

TEST_F(LocTest, EntryWithoutTextDefersToTheNextTable) {
  // With one key, the entry follows the 16-byte header and one 4-byte offset, so its text offset
  // sits at byte 20. Zero there means no text, and the lookup goes on to table B although A knows
  // the key.
  const std::vector<uint8_t>& a = keep(patched(compile("K=first\n"), 20, 0)); // text offset 0
  const std::vector<uint8_t>& b = keep(compile("K=second\n"));
  ASSERT_EQ(locRegisterTable("A", a.data(), static_cast<uint32_t>(a.size()), nullptr), 1);
  ASSERT_EQ(locRegisterTable("B", b.data(), static_cast<uint32_t>(b.size()), nullptr), 1);
  EXPECT_EQ(u(locGetText("K")), u"second");
}

#if defined(__SANITIZE_ADDRESS__)
// Fewer rounds here, since each one runs slower under the address sanitizer.
constexpr int kMutations = 2000;
#else
constexpr int kMutations = 10000;
#endif

TEST_F(LocTest, MutatedImagesNeverCrash) {
  const std::vector<uint8_t> base = compile("A=alpha\nB=beta %s\nC=\nMB_DIRECTX_FAILED_TO_CREATE_MAIN_WIN=code %d\n");
  // The fixed seed makes every run repeat the same damage. The generator runs on across rounds, so
  // a failing round can be reached only by making all the earlier draws too.
  std::mt19937 rng(777);
  for (int iter = 0; iter < kMutations; ++iter) {
    std::vector<uint8_t> b = base;
    const int edits = 1 + static_cast<int>(rng() % 3);
    // Stops once an edit has cut the image to nothing, because the next draw would divide by a
    // size of zero.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const size_t at = rng() % b.size();
      // Flips one bit, replaces one byte or cuts the image off at the chosen position, which can
      // be 0 and leave it empty.
      switch (rng() % 3) {
      case 0: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      case 1: b[at] = static_cast<uint8_t>(rng()); break;
      default: b.resize(at); break;
      }
    }
    // Needed in each round: the previous round's bytes are gone, and the name M would be refused
    // as repeated while its table was still registered.
    locResetTables(nullptr);
    // Refusing a damaged image is a fine result. One that is accepted has to stand up to the
    // lookups and formatting below.
    if (locRegisterTable("M", b.data(), static_cast<uint32_t>(b.size()), nullptr)) {
      char16_t buffer[LOC_TEXT_UNITS];
      for (const char* k : {"A", "B", "C"}) {
        // length walks to the terminator, so a text that runs out of the image becomes a bad read
        // the sanitizer can see.
        if (const char16_t* t = locGetText(k)) (void)std::char_traits<char16_t>::length(t);
        if (locFormatText(buffer, nameHash(k), u"arg")) {
          // The search is bounded by the buffer, so a missing terminator is reported without
          // reading beyond it.
          EXPECT_NE(std::find(buffer, buffer + LOC_TEXT_UNITS, u'\0'), buffer + LOC_TEXT_UNITS)
              << "a formatted text always ends inside the buffer";
        }
      }
      if (locFormatNumberMessage(buffer, -1)) {
        EXPECT_NE(std::find(buffer, buffer + LOC_TEXT_UNITS, u'\0'), buffer + LOC_TEXT_UNITS)
            << "a formatted message always ends inside the buffer";
      }
    }
  }
}


// Text files for the language folder: UTF-8 in, UTF-16LE behind FF FE out.
struct TextFileCase {
  // May contain spaces; they are replaced when the test name is made.
  const char* label;
  std::string source;
  std::u16string units; // after the byte-order mark; empty with error set
  const char* error;    // a part of the message, or null
};

std::vector<TextFileCase> textFileCases() {
  return {
      {"plain", "AB\nC", u"AB\nC", nullptr},
      {"empty", "", u"", nullptr},
      {"utf8 mark skipped", "\xEF\xBB\xBFHi", u"Hi", nullptr},
      {"crlf as lf", "A\r\nB\r", u"A\nB\r", nullptr},
      {"no escapes", "a\\nb", u"a\\nb", nullptr},
      {"pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", nullptr},
      {"bad byte names its line", "ok\nok\n\xC3", u"", "line 3: truncated UTF-8"},
      {"surrogate refused", "\xED\xA0\x80", u"", "line 1: invalid UTF-8"},
      {"nul refused", std::string("a\0b", 3), u"", "line 1: NUL"},
  };
}

class LocTextFile : public testing::TestWithParam<TextFileCase> {};

TEST_P(LocTextFile, WritesUtf16WithItsMark) {
  const TextFileCase& c = GetParam();
  std::vector<uint8_t> out;
  std::string error;
  const bool ok = langWriterTextFile(c.source, &out, &error);
  if (c.error) {
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A failed conversion leaves no partial output, not even the mark.
    EXPECT_TRUE(out.empty());
    return;
  }
  ASSERT_TRUE(ok) << error;
  // Two bytes for the mark and two for each unit. The check is fatal because the loop below
  // indexes out by the expected number of units.
  ASSERT_EQ(out.size(), 2 + 2 * c.units.size());
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFE);
  for (size_t i = 0; i < c.units.size(); ++i) {
    // The low byte comes first: D83D is stored as 3D D8 and put together again as 0x3D | 0xD8 <<
    // 8.
    EXPECT_EQ(out[2 + 2 * i] | (out[3 + 2 * i] << 8), c.units[i]) << "unit " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LocTextFile, testing::ValuesIn(textFileCases()),
                         [](const testing::TestParamInfo<TextFileCase>& i) {
                           std::string n = i.param.label;
                           // Test names may hold only letters, digits and underscores, so "bad
                           // byte names its line" becomes bad_byte_names_its_line.
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

} // namespace
