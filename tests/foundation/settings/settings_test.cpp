// Project settings: value rules, line syntax, the 255-entry limit, lookups and loading.
// Still wanted: a key whose nameHash is 0 (stored, never found) once such a key is known.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/memory/heap.h"
#include "foundation/settings/settings.h"
#include "tests/foundation/memory_environment.h"
#include "tests/support/test_support.h"

namespace {

// Feeds small settings texts to the parser and checks the table, the lookups and the typed
// accessors that come out of it. Most tests go through the fixture's parse helper, then read
// entries by name or by slot. Tables of cases cover values, line classification, decimal spotting
// and line ends, while the loading tests put a real file or a read hook in front of the same parse
// step. The parsed settings are shared state, so the fixtures set up and shut down around each
// test that fills them. Expected decimals are written as raw float bits, the form in which an
// entry's number field holds them.
int32_t floatBits(float f) {
  int32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

class Settings : public testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(settingsInit(), 1); }
  // The hook is cleared as well, or fakeRead would go on answering loads in later tests.
  void TearDown() override {
    settingsShutdown();
    settingsSetReadHook(nullptr);
  }
  // Keeps the text in source, since settingsSetText is given only a pointer and a length and the
  // bytes must stay alive while they are parsed. The text is forgotten before returning, so the
  // callers' checks run on what the table kept. Returns 1 when the text was read to its end and 0
  // when a setting found no room.
  int32_t parse(const std::string& text) {
    source = text;
    settingsSetText(source.data(), source.size());
    const int32_t result = settingsParse();
    settingsForgetText();
    return result;
  }
  std::string source;
};

// [SECTION] Values

struct ValueCase {
  const char* name;
  const char* value; // as written after the key
  const char* text;  // expected text
  int32_t kind;
  // The entry's raw 32 bits: the integer itself, the bit pattern of a decimal, or 0 when the text
  // is no number.
  int32_t number;
};
// GoogleTest finds this overload by argument type and prints the row's name instead of its bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class SettingsValue : public Settings, public testing::WithParamInterface<ValueCase> {};

// The value is written with a line feed after it, which is why the UnclosedQuote row expects one
// in its text.
TEST_P(SettingsValue, GivesTextNumberAndKind) {
  const ValueCase& c = GetParam();
  ASSERT_EQ(parse(std::string("KEY ") + c.value + "\n"), 1);
  const SettingsEntry* entry = settingsFind("KEY");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->text, c.text);
  EXPECT_EQ(entry->numberKind, c.kind);
  // Decimals are compared as bits too, so the match is exact, with no tolerance.
  EXPECT_EQ(entry->number, c.number);
}

// Quotes are removed before the number is judged, so a quoted 12 is an integer. Integers clamp to
// the 32-bit range: 2147483648 gives 2147483647. Hex fills all 32 bits, so 0xFFFFFFFF reads as -1,
// and longer hex saturates to the same bits. One point makes a decimal, even alone, while a plus
// sign, an exponent or a second point leaves plain text.
const ValueCase kValues[] = {
    {"Int", "3", "3", SETTINGS_NUMBER_INT, 3},
    {"Decimal", "3.5", "3.5", SETTINGS_NUMBER_FLOAT, floatBits(3.5f)},
    {"Negative", "-2", "-2", SETTINGS_NUMBER_INT, -2},
    {"Hex", "0x1F", "0x1F", SETTINGS_NUMBER_INT, 31},
    {"HexUpperPrefix", "0X1f", "0X1f", SETTINGS_NUMBER_INT, 31},
    {"HexAllBits", "0xFFFFFFFF", "0xFFFFFFFF", SETTINGS_NUMBER_INT, -1},
    {"HexSaturates", "0x123456789ABC", "0x123456789ABC", SETTINGS_NUMBER_INT, -1},
    {"HexPrefixAlone", "0x", "0x", SETTINGS_NUMBER_INT, 0},
    {"HexBadDigit", "0x1G", "0x1G", SETTINGS_NUMBER_NONE, 0},
    {"Word", "abc", "abc", SETTINGS_NUMBER_NONE, 0},
    {"QuotedBlanks", "\"two  words here\"", "two  words here", SETTINGS_NUMBER_NONE, 0},
    {"QuotedNumber", "\"12\"", "12", SETTINGS_NUMBER_INT, 12},
    {"IntMax", "2147483647", "2147483647", SETTINGS_NUMBER_INT, INT32_MAX},
    {"IntSaturatesHigh", "2147483648", "2147483648", SETTINGS_NUMBER_INT, INT32_MAX},
    {"IntMin", "-2147483648", "-2147483648", SETTINGS_NUMBER_INT, INT32_MIN},
    {"IntSaturatesLow", "-99999999999999999999", "-99999999999999999999", SETTINGS_NUMBER_INT, INT32_MIN},
    {"IntSaturatesLong", "99999999999999999999999", "99999999999999999999999", SETTINGS_NUMBER_INT, INT32_MAX},
    {"LoneMinus", "-", "-", SETTINGS_NUMBER_INT, 0},
    {"LeadingPoint", ".5", ".5", SETTINGS_NUMBER_FLOAT, floatBits(0.5f)},
    {"TrailingPoint", "1.", "1.", SETTINGS_NUMBER_FLOAT, floatBits(1.0f)},
    {"NegativePoint", "-.25", "-.25", SETTINGS_NUMBER_FLOAT, floatBits(-0.25f)},
    {"LonePoint", ".", ".", SETTINGS_NUMBER_FLOAT, 0},
    {"RoundsThroughDouble", "0.1", "0.1", SETTINGS_NUMBER_FLOAT, floatBits(static_cast<float>(0.1))},
    {"TwoPoints", "1.2.3", "1.2.3", SETTINGS_NUMBER_NONE, 0},
    {"Exponent", "1e5", "1e5", SETTINGS_NUMBER_NONE, 0},
    {"PlusSign", "+3", "+3", SETTINGS_NUMBER_NONE, 0},
    // An unclosed quote runs to the end of the line, its line end included.
    {"UnclosedQuote", "\"open ended", "open ended\n", SETTINGS_NUMBER_NONE, 0},
};

// Row names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SettingsValue, testing::ValuesIn(kValues),
                         [](const testing::TestParamInfo<ValueCase>& row) { return std::string(row.param.name); });

TEST_F(Settings, TypedAccessorsKnowIntegersFromDecimals) {
  ASSERT_EQ(parse("FIXED_DT 1\nSCALE 2.75\nNAME abc\nBIG 3e9\nHUGE 9999999999.5\n"), 1);
  EXPECT_EQ(settingsFind("FIXED_DT")->number, 1) << "the raw field keeps the integer";
  // The field holds integer 1, which as float bits would be about 1.4e-45, so the accessor has to
  // convert according to numberKind.
  EXPECT_FLOAT_EQ(settingsGetFloat("FIXED_DT", 0.0f), 1.0f) << "an integer is not read as float bits";
  EXPECT_EQ(settingsGetInt("FIXED_DT", 0), 1);
  EXPECT_FLOAT_EQ(settingsGetFloat("SCALE", 0.0f), 2.75f);
  // Cut toward zero: rounding 2.75 would give 3.
  EXPECT_EQ(settingsGetInt("SCALE", 0), 2);
  // The fallback also serves a key that exists but whose text is no number.
  EXPECT_EQ(settingsGetInt("NAME", 7), 7);
  EXPECT_FLOAT_EQ(settingsGetFloat("NAME", 7.5f), 7.5f);
  // 9999999999.5 lies above 2147483647, where a plain C++ cast to int32_t has no defined result.
  EXPECT_EQ(settingsGetInt("HUGE", 0), INT32_MAX) << "decimal to int saturates";
  EXPECT_EQ(settingsGetInt("MISSING", -3), -3);
  EXPECT_STREQ(settingsGetText("NAME", "x"), "abc");
  EXPECT_STREQ(settingsGetText("MISSING", "x"), "x");
}

// [SECTION] Line syntax

TEST_F(Settings, CommentsAndBlankLinesHoldNoSetting) {
  // Two slashes make a comment even with blanks or tabs between them, so only /path and REAL are
  // left to count.
  ASSERT_EQ(parse("// a comment\n"
                  "  \t// indented comment\n"
                  "/ / spaced slashes\n"
                  "\t/\t/ tabbed slashes\n"
                  "\n"
                  " \n"
                  "\t\n"
                  "/path 5\n"
                  "REAL 1\n"),
            1);
  EXPECT_EQ(settingsUsedCount(), 2);
  const SettingsEntry* slashKey = settingsFind("/path");
  ASSERT_NE(slashKey, nullptr) << "one slash and a letter start a key";
  EXPECT_EQ(slashKey->number, 5);
  EXPECT_NE(settingsFind("REAL"), nullptr);
}

TEST_F(Settings, KeyAloneIsSkippedAndThirdTokenIgnored) {
  // A setting needs a key and a value. LONELY2 has only blanks after it, and the words after 4 are
  // dropped rather than joined to the value.
  ASSERT_EQ(parse("LONELY\nLONELY2   \t\nPAIR 4 extra words\n"), 1);
  EXPECT_EQ(settingsUsedCount(), 1);
  EXPECT_EQ(settingsFind("LONELY"), nullptr);
  EXPECT_STREQ(settingsFind("PAIR")->text, "4");
}

TEST_F(Settings, LastLineWithoutLineEndAndLoneTrailingSlash) {
  // No line end closes this text, so reading has to stop at the given length. The slash after the
  // blanks is not a key, and the count stays 1.
  ASSERT_EQ(parse("A 1\n   /"), 1);
  EXPECT_EQ(settingsUsedCount(), 1);
  ASSERT_EQ(parse("B 2"), 1);
  EXPECT_EQ(settingsFind("B")->number, 2);
}

TEST_F(Settings, CrLfParsesLikeLf) {
  const std::string lines[] = {"FULLSCREEN 1", "// note", "LANG \"eng\"", "SCALE 0.5", "", "ROM game.bin extra"};
  std::string lf, crlf;
  for (const std::string& l : lines) {
    lf += l + "\n";
    crlf += l + "\r\n";
  }
  ASSERT_EQ(parse(lf), 1);
  // Copied out because the second run fills the same table again after shutdown and set-up.
  std::vector<SettingsEntry> first(settingsTable(), settingsTable() + SETTINGS_TABLE_ENTRIES);
  const int32_t firstCount = settingsUsedCount();
  settingsShutdown();
  ASSERT_EQ(settingsInit(), 1);
  ASSERT_EQ(parse(crlf), 1);
  ASSERT_EQ(settingsUsedCount(), firstCount);
  // FULLSCREEN, LANG, SCALE and ROM; the note and the empty line take no entry.
  EXPECT_EQ(firstCount, 4);
  // Compares whole entries, unused ones included. A carriage return kept in a value, or bytes left
  // over from the first run, would make this fail.
  EXPECT_EQ(std::memcmp(first.data(), settingsTable(), sizeof(SettingsEntry) * SETTINGS_TABLE_ENTRIES), 0);
  EXPECT_STREQ(settingsFind("lang")->text, "eng");
}

TEST_F(Settings, LaterDuplicateInAnotherCaseWins) {
  // Each line takes a new slot and the lookup moves to the newest entry for the key: Speed stays
  // in slot 0 with 1, while SPEED in slot 1 answers with 2.
  ASSERT_EQ(parse("Speed 1\nSPEED 2\nspeed_x 5\n"), 1);
  EXPECT_EQ(settingsUsedCount(), 3) << "the earlier entry keeps its slot";
  EXPECT_EQ(settingsFind("SPEED")->number, 2);
  EXPECT_STREQ(settingsTable()[0].name, "Speed");
  EXPECT_EQ(settingsTable()[0].number, 1);
}

TEST_F(Settings, FindByUpperCaseKeyOfAnyCaseInFile) {
  ASSERT_EQ(parse("demo_mode 1\nRandom_Seed 42\n"), 1);
  ASSERT_NE(settingsFind("DEMO_MODE"), nullptr);
  EXPECT_EQ(settingsFind("RANDOM_SEED")->number, 42);
  // Lookup ignores case, but the stored name keeps the spelling used in the file.
  EXPECT_STREQ(settingsFind("RANDOM_SEED")->name, "Random_Seed");
}

TEST_F(Settings, EmptyQuotedValueUsesEntryButIsNotFound) {
  ASSERT_EQ(parse("EMPTY \"\"\nNEXT 1\n"), 1);
  EXPECT_EQ(settingsUsedCount(), 2);
  EXPECT_EQ(settingsFind("EMPTY"), nullptr);
  // Read by slot, since the lookup gives null for this entry.
  EXPECT_STREQ(settingsTable()[0].name, "EMPTY");
  EXPECT_EQ(settingsTable()[0].text[0], '\0');
}

TEST_F(Settings, LongKeyAndValueAreCut) {
  const std::string key(300, 'K');
  const std::string value(400, 'v');
  ASSERT_EQ(parse(key + " " + value + "\n"), 1);
  const SettingsEntry& entry = settingsTable()[0];
  EXPECT_EQ(std::strlen(entry.name), 127u);
  EXPECT_EQ(std::strlen(entry.text), 255u);
  // The key is looked up in its cut form, 127 characters, not the 300 that were written.
  EXPECT_NE(settingsFind(std::string(127, 'K').c_str()), nullptr);
}

TEST_F(Settings, LineOver2047CharactersContinuesAsNextLine) {
  // "K1 " and 2044 characters fill the first line; the rest reads as its own line.
  const std::string line = "K1 " + std::string(2044, 'x') + " NEXT 7\n";
  ASSERT_EQ(parse(line), 1);
  EXPECT_EQ(std::strlen(settingsFind("K1")->text), 255u);
  // The leftover begins with the blank before NEXT, so leading blanks must be skipped for it to
  // read as a key.
  ASSERT_NE(settingsFind("NEXT"), nullptr);
  EXPECT_EQ(settingsFind("NEXT")->number, 7);
}

TEST_F(Settings, TokenOver2047CharactersIsSplit) {
  char token[SETTINGS_LINE_CHARS];
  const std::string line(3000, 'z');
  // Returns where to go on reading, or null once the text is used up. Of 3000 characters the first
  // call takes 2047 and the second the remaining 953.
  const char* rest = textNextToken(line.c_str(), token);
  EXPECT_EQ(std::strlen(token), 2047u);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(textNextToken(rest, token), nullptr);
  EXPECT_EQ(std::strlen(token), 3000u - 2047u);
}

struct LineCase {
  const char* line;
  // 1 when the line should be read for a setting, 0 when it is empty, blank or a comment.
  int32_t content;
};

class ContentLine : public testing::TestWithParam<LineCase> {};

TEST_P(ContentLine, Classifies) { EXPECT_EQ(textIsContentLine(GetParam().line), GetParam().content) << GetParam().line; }

// Only the start of the line decides: a//b is content because its slashes follow a letter. Blanks
// followed by a line feed also count as content, yet the tests above show that such a line yields
// no setting.
INSTANTIATE_TEST_SUITE_P(Table, ContentLine,
                         testing::Values(LineCase{"", 0}, LineCase{"\n", 0}, LineCase{"\r", 0}, LineCase{" ", 0},
                                         LineCase{"\t", 0}, LineCase{"//x", 0}, LineCase{" \t/ \t/x", 0},
                                         LineCase{"  /", 0}, LineCase{"/ \t", 0}, LineCase{"/a", 1},
                                         LineCase{"/\n", 1}, LineCase{"  \n", 1}, LineCase{"a//b", 1},
                                         LineCase{"A 1\n", 1}));

struct NumberCase {
  const char* text;
  // 1 only for decimals: exactly one point, digits, and at most one minus at the front. A plain 12
  // therefore gives 0, and a point without digits gives 1.
  int32_t number;
};

class NumberText : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, Classifies) { EXPECT_EQ(textIsNumber(GetParam().text), GetParam().number) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(Table, NumberText,
                         testing::Values(NumberCase{"", 0}, NumberCase{"-", 0}, NumberCase{"12", 0},
                                         NumberCase{"1.5", 1}, NumberCase{"1.", 1}, NumberCase{".5", 1},
                                         NumberCase{"-.5", 1}, NumberCase{".", 1}, NumberCase{"-.", 1},
                                         NumberCase{"1..", 0}, NumberCase{"--1.0", 0}, NumberCase{"1.0-", 0},
                                         NumberCase{" 1.0", 0}, NumberCase{"1,0", 0}));

// [SECTION] The table limit

std::string numberedLines(int32_t count) {
  std::string text;
  // Keys are distinct and carry their own index as value, so a lookup tells which line filled the
  // entry.
  for (int32_t i = 0; i < count; ++i) text += "KEY" + std::to_string(i) + " " + std::to_string(i) + "\n";
  return text;
}

TEST_F(Settings, TwoHundredFiftySixLinesKeep255AndReturn0) {
  // KEY0 to KEY254 fill the 255 usable entries. KEY255 finds no room, which makes the result 0 but
  // leaves the earlier ones readable.
  EXPECT_EQ(parse(numberedLines(256)), 0);
  EXPECT_EQ(settingsUsedCount(), SETTINGS_MAX_USED);
  EXPECT_EQ(settingsFind("KEY254")->number, 254);
  EXPECT_EQ(settingsFind("KEY255"), nullptr);
  EXPECT_EQ(settingsTable()[SETTINGS_TABLE_ENTRIES - 1].name[0], '\0') << "the last entry is never filled";
}

TEST_F(Settings, ExactlyFullTableStillReadsToTheEnd) {
  // A full table is not a failure in itself. The comment and the lone key after it need no entry,
  // so the result stays 1.
  EXPECT_EQ(parse(numberedLines(255) + "// trailing comment\nKEYONLY\n"), 1);
  EXPECT_EQ(settingsUsedCount(), SETTINGS_MAX_USED);
}

TEST_F(Settings, DuplicatesPastTheLimitStillFindTheLatest) {
  std::string text;
  for (int32_t i = 0; i < 300; ++i) text += "SAME " + std::to_string(i) + "\n";
  // Every repeat takes an entry, so values 0 to 254 are stored and the lookup ends at 254, not
  // 299.
  EXPECT_EQ(parse(text), 0);
  EXPECT_EQ(settingsFind("SAME")->number, 254) << "the index never holds more than one entry per key";
}

// [SECTION] Hostile text

TEST_F(Settings, RandomBytesNeverOverrun) {
  // A fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 rng(0x5E771);
  const char alphabet[] = "ab01x.-\"/ \t\r\n\0\xFF";
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 5999. At 0 the vector's data pointer may be null, so that case is
    // covered too.
    std::vector<char> bytes(rng() % 6000);
    // Subtracting 1 leaves out the literal's own terminator, while the zero byte written inside it
    // can still be drawn.
    for (char& b : bytes) b = alphabet[rng() % (sizeof alphabet - 1)];
    settingsShutdown();
    ASSERT_EQ(settingsInit(), 1);
    // Exactly sized heap copy, so a read past the length is caught by the sanitizer.
    std::vector<char> exact(bytes);
    settingsSetText(exact.data(), exact.size());
    // The result is ignored because both 0 and 1 are valid for random text.
    settingsParse();
    settingsForgetText();
    EXPECT_LE(settingsUsedCount(), SETTINGS_MAX_USED);
  }
}

// [SECTION] Loading

TEST_F(Settings, LoadsLooseFileWithEngineSeparators) {
  const std::string dir = testsupport::makeScratchDir("settings");
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir + "/Config");
  const std::string file = dir + "/Config/project.ini";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("VSYNC 0\r\nLANG fra\r\n", f);
  std::fclose(f);
  {
    // Loose files are named relative to the base folder (the working folder).
    testsupport::ScopedWorkingFolder inside(dir);
    ASSERT_TRUE(inside.ok());
    // The leading dot, the backslashes and the doubled separator must all resolve to
    // Config/project.ini in the working folder.
    ASSERT_EQ(settingsLoadFile(".\\Config\\\\project.ini"), 1);
    EXPECT_EQ(settingsParse(), 1);
    settingsForgetText();
    EXPECT_STREQ(settingsFind("LANG")->text, "fra");
    EXPECT_EQ(settingsFind("VSYNC")->numberKind, SETTINGS_NUMBER_INT);

    // Opening for writing cuts the file to zero length.
    f = std::fopen(file.c_str(), "wb");
    std::fclose(f);
    EXPECT_EQ(settingsLoadFile("Config/project.ini"), 0) << "an empty file gives no settings";
    EXPECT_EQ(settingsLoadFile("Config/absent.ini"), 0);
    EXPECT_EQ(settingsLoadFile("Config"), 0) << "a folder is not a file";
    EXPECT_EQ(settingsLoadFile(""), 0);
    EXPECT_EQ(settingsLoadFile(std::string(900, 'a').c_str()), 0) << "paths of 768 characters or more";
  }
  // Done after the inner block, so the ScopedWorkingFolder object is gone before its folder is
  // deleted.
  std::filesystem::remove_all(dir);
}

// At file scope because the hook is a plain function and can't carry state of its own; the test
// resets it before counting.
int32_t hookCalls = 0;
// Stands in for the file read. An unknown path returns 0 and leaves the outputs untouched; a known
// one returns 1 with a heap block that is not freed here.
int32_t fakeRead(const char* path, uint8_t** data, uint32_t* size) {
  ++hookCalls;
  if (std::strcmp(path, ".\\project.ini") != 0) return 0;
  const char text[] = "ROM game.bin\nSKIP_SPLASH 1";
  *data = static_cast<uint8_t*>(heapAllocAligned(HEAP_SYSTEM_SLOW, sizeof text - 1, 16));
  // The terminator is not copied and the text has no final line end, so the parser has to stop by
  // size alone.
  std::memcpy(*data, text, sizeof text - 1);
  *size = sizeof text - 1;
  return 1;
}

TEST_F(Settings, ReadHookSuppliesTheText) {
  settingsSetReadHook(fakeRead);
  hookCalls = 0;
  EXPECT_EQ(settingsLoadFile(".\\other.ini"), 0);
  ASSERT_EQ(settingsLoadFile(".\\project.ini"), 1);
  EXPECT_EQ(settingsParse(), 1);
  settingsForgetText();
  // One call for the refused path and one for the served path, so each load asks the hook once.
  EXPECT_EQ(hookCalls, 2);
  EXPECT_STREQ(settingsFind("ROM")->text, "game.bin");
  EXPECT_EQ(settingsFind("SKIP_SPLASH")->number, 1);
}

// [SECTION] Line ends
// Project settings line ends: a CR by itself ends a line just as an LF does.

struct LineEndCase {
  const char* name;
  std::string text;
};
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

// Does without the parse helper: the parameter outlives the test body, so its text can be handed
// over uncopied.
class SettingsLineEnds : public testing::TestWithParam<LineEndCase> {
protected:
  void SetUp() override { ASSERT_EQ(settingsInit(), 1); }
  void TearDown() override { settingsShutdown(); }
};

// Every row holds the same three settings and one comment; only the line ends differ.
TEST_P(SettingsLineEnds, EachSettingOnItsOwnLine) {
  const std::string& text = GetParam().text;
  settingsSetText(text.data(), text.size());
  ASSERT_EQ(settingsParse(), 1);
  settingsForgetText();
  // Lines run together would give fewer than 3, and a comment taken as a setting would give more.
  EXPECT_EQ(settingsUsedCount(), 3);
  ASSERT_NE(settingsFind("WIDTH"), nullptr);
  EXPECT_EQ(settingsGetInt("WIDTH", 0), 320);
  ASSERT_NE(settingsFind("SCALE"), nullptr) << "the line after a CR was read as part of the first";
  EXPECT_FLOAT_EQ(settingsGetFloat("SCALE", 0.0f), 1.5f);
  ASSERT_NE(settingsFind("TITLE"), nullptr);
  EXPECT_STREQ(settingsGetText("TITLE", ""), "two words");
  // If the comment line were read as a setting, this would be its key.
  EXPECT_EQ(settingsFind("//"), nullptr);
}

// In the CrOnly row, a parser that ended lines only at LF would see one line, keep WIDTH 320 and
// drop the rest as extra words. The Mixed row also ends right at the closing quote, with no line
// end.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLineEnds,
    testing::Values(LineEndCase{"Lf", "WIDTH 320\n// note\nSCALE 1.5\nTITLE \"two words\"\n"},
                    LineEndCase{"CrLf", "WIDTH 320\r\n// note\r\nSCALE 1.5\r\nTITLE \"two words\"\r\n"},
                    LineEndCase{"CrOnly", "WIDTH 320\r// note\rSCALE 1.5\rTITLE \"two words\"\r"},
                    LineEndCase{"Mixed", "WIDTH 320\r// note\nSCALE 1.5\r\nTITLE \"two words\""}),
    [](const testing::TestParamInfo<LineEndCase>& i) { return std::string(i.param.name); });

} // namespace
