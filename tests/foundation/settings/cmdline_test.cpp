// Command line: built-ins, the program's table, argument types, refusals and limits.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/paths.h"
#include "foundation/settings/cmdline.h"
#include "foundation/settings/cmdline_internal.h"
#include "tests/foundation/memory_environment.h"

namespace {

// The application shell's table, in its order ("-h" twice: the first one matches).
const CmdlineOption kProgram[] = {
    {"-fullscreen", 1, CMDLINE_ARG_INT, 0}, {"-resolution", 1, CMDLINE_ARG_INT, 0},
    {"-w", 1, CMDLINE_ARG_INT, 0},          {"-h", 1, CMDLINE_ARG_INT, 0},
    {"-?", 0, CMDLINE_ARG_NONE, 0},         {"?", 0, CMDLINE_ARG_NONE, 0},
    {"-h", 0, CMDLINE_ARG_NONE, 0},         {"-help", 0, CMDLINE_ARG_NONE, 0},
    {"-no-glow", 0, CMDLINE_ARG_NONE, 0},
};

// Runs the parser on a line made of a program name and the given words; {"-w", "3"} becomes a
// count of 3 with a null after the last pointer. The words are destroyed on return, so string
// arguments that tests read afterwards must be the parser's own copies.
int32_t parseWords(const std::vector<std::string>& words) {
  std::vector<std::string> storage{"pellmora.exe"};
  storage.insert(storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // Pointers are taken only once storage is complete, because inserting may move the strings. The
  // copies also provide the writable char* that argv needs.
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return cmdlineParse(static_cast<int32_t>(storage.size()), argv.data());
}

// The parser's state is global, so it is reset on both sides of a test: registered options, parsed
// options, debug level and language.
class Cmdline : public testing::Test {
protected:
  void SetUp() override {
    cmdlineResetAll();
    ASSERT_EQ(cmdlineRegisterOptions(kProgram, static_cast<int32_t>(std::size(kProgram))), 1);
  }
  void TearDown() override { cmdlineResetAll(); }
};

struct LineCase {
  const char* name;
  std::vector<std::string> words;
  int32_t accepted;
  // -1 when not set, 0 after "-release", and n + 1 after "-debug n", so "-debug 3" gives 4.
  int32_t debugLevel;
  int32_t languageIndex;
  const char* option;  // an option expected among the parsed ones (or null)
  int32_t intValue;    // its first argument
  // Also counts an option that was recognised but then refused for its argument, as in
  // DebugTooHigh.
  int32_t parsedCount;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CmdlineLine : public Cmdline, public testing::WithParamInterface<LineCase> {};

TEST_P(CmdlineLine, Outcome) {
  const LineCase& c = GetParam();
  EXPECT_EQ(parseWords(c.words), c.accepted);
  EXPECT_EQ(cmdlineDebugLevel(), c.debugLevel);
  EXPECT_EQ(cmdlineLanguageIndex(), c.languageIndex);
  EXPECT_EQ(cmdlineParsedCount(), c.parsedCount);
  if (c.option) {
    // The lookup ignores case: "-debug" finds an option typed as "-DEBUG", and "-RELEASE" one
    // typed as "-release".
    const CmdlineParsedOption* found = cmdlineFindOption(c.option);
    ASSERT_NE(found, nullptr);
    // An option that takes no arguments has no first value to compare.
    if (found->definition->argCount) {
      EXPECT_EQ(found->args[0].asInt, c.intValue);
    }
  }
}

// Parsing stops at the first refusal and keeps what came before: DebugThenRelease still reports
// level 2, and UnknownWordFirst never reaches "-w". Four options fit on a line; a fifth is refused
// without taking effect, so FifthOptionRefused leaves the debug level at -1. Once a name matches,
// its definition is final: "-h" without a number fails and does not fall through to the later "-h"
// that takes none. Integers outside the 32-bit range are clamped, not refused.
const LineCase kLines[] = {
    {"NoWords", {}, 1, -1, -1, nullptr, 0, 0},
    {"DebugUpperCase", {"-DEBUG", "3"}, 1, 4, -1, "-debug", 3, 1},
    {"DebugLowest", {"-debug", "0"}, 1, 1, -1, nullptr, 0, 1},
    {"DebugHighest", {"-debug", "13"}, 1, 14, -1, nullptr, 0, 1},
    {"DebugTooHigh", {"-debug", "14"}, 0, -1, -1, nullptr, 0, 1},
    {"DebugNegative", {"-debug", "-1"}, 0, -1, -1, nullptr, 0, 1},
    {"DebugMissingArgument", {"-debug"}, 0, -1, -1, nullptr, 0, 1},
    {"DebugThenRelease", {"-debug", "1", "-release"}, 0, 2, -1, nullptr, 0, 2},
    {"Release", {"-release"}, 1, 0, -1, "-RELEASE", 0, 1},
    {"ReleaseTwice", {"-release", "-release"}, 0, 0, -1, nullptr, 0, 2},
    {"LanguageUpperCase", {"-language", "FRA"}, 1, -1, 1, nullptr, 0, 1},
    {"LanguageLast", {"-language", "frc"}, 1, -1, 27, nullptr, 0, 1},
    {"LanguageUnknown", {"-language", "xyz"}, 0, -1, -1, nullptr, 0, 1},
    {"LanguageTooLong", {"-language", std::string(200, 'e')}, 0, -1, -1, nullptr, 0, 1},
    {"LanguageRepeated", {"-language", "eng", "-language", "ger"}, 0, -1, 0, nullptr, 0, 2},
    {"UnknownWordAfterOption", {"-fullscreen", "1", "bogus"}, 0, -1, -1, "-fullscreen", 1, 1},
    {"UnknownWordFirst", {"bogus", "-w", "3"}, 0, -1, -1, nullptr, 0, 0},
    {"FirstHDefinitionWins", {"-h", "720"}, 1, -1, -1, "-h", 720, 1},
    {"HMissingArgument", {"-h"}, 0, -1, -1, nullptr, 0, 1},
    {"IntWithLetters", {"-w", "12x"}, 0, -1, -1, nullptr, 0, 1},
    {"LoneMinusIsZero", {"-w", "-"}, 1, -1, -1, "-w", 0, 1},
    {"NegativeInt", {"-w", "-640"}, 1, -1, -1, "-w", -640, 1},
    {"IntSaturatesHigh", {"-w", "99999999999"}, 1, -1, -1, "-w", INT32_MAX, 1},
    {"IntSaturatesLow", {"-resolution", "-99999999999"}, 1, -1, -1, "-resolution", INT32_MIN, 1},
    {"HelpWords", {"-?", "?", "-HELP", "-no-glow"}, 1, -1, -1, "-help", 0, 4},
    {"FifthOptionRefused", {"-no-glow", "-w", "640", "-h", "480", "-fullscreen", "1", "-debug", "2"}, 0, -1, -1, "-h", 480, 4},
    {"FifthOptionRepeat", {"-w", "1", "-w", "2", "-w", "3", "-w", "4", "-w", "5"}, 0, -1, -1, "-w", 1, 4},
    {"BuiltinsWithProgramOptions", {"-release", "-language", "spa", "-resolution", "1080"}, 1, 0, 3, "-resolution", 1080, 3},
};

INSTANTIATE_TEST_SUITE_P(Table, CmdlineLine, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& row) { return std::string(row.param.name); });

TEST_F(Cmdline, FindGivesTheFirstInParsedOrder) {
  // "-W" matches the "-w" definition, so the line holds the same option twice and the lookup has
  // to choose.
  ASSERT_EQ(parseWords({"-w", "1", "-W", "2"}), 1);
  EXPECT_EQ(cmdlineFindOption("-w")->args[0].asInt, 1);
  EXPECT_EQ(cmdlineFindOption("-x"), nullptr);
  EXPECT_EQ(cmdlineFindOption(nullptr), nullptr);
  // Drops the parsed options only; the registered table stays for the next parse.
  cmdlineResetParsed();
  EXPECT_EQ(cmdlineFindOption("-w"), nullptr);
}

TEST_F(Cmdline, NullArgvAndNullWordsRefuseSafely) {
  // A count of 0 is an empty line and is accepted without reading argv.
  EXPECT_EQ(cmdlineParse(0, nullptr), 1);
  char word[] = "-w";
  // The first word stands in for the program name. The count of 3 includes the null, which sits
  // where the argument of "-w" belongs.
  char* argv[] = {word, word, nullptr};
  EXPECT_EQ(cmdlineParse(3, argv), 0) << "a null argument word is missing, not read";
}

TEST_F(Cmdline, FloatAndStringArguments) {
  const CmdlineOption table[] = {{"-scale", 1, CMDLINE_ARG_FLOAT, 0}, {"-name", 2, CMDLINE_ARG_STRING, 0}};
  ASSERT_EQ(cmdlineRegisterOptions(table, 2), 1);
  const std::string longName(100, 'n');
  ASSERT_EQ(parseWords({"-scale", "1.5", "-name", "first", longName}), 1);
  EXPECT_FLOAT_EQ(cmdlineFindOption("-scale")->args[0].asFloat, 1.5f);
  const CmdlineParsedOption* name = cmdlineFindOption("-name");
  EXPECT_STREQ(name->args[0].asString, "first");
  // This is the second argument of "-name", so the cut applies beyond the first slot as well.
  EXPECT_EQ(std::strlen(name->args[1].asString), 63u) << "strings are cut to 63 characters";

  cmdlineResetParsed();
  EXPECT_EQ(parseWords({"-scale", "2"}), 0) << "a float argument needs its point";
  cmdlineResetParsed();
  EXPECT_EQ(parseWords({"-scale", "1.2.3"}), 0);
}

TEST_F(Cmdline, RequiredOptionMustBePresent) {
  const CmdlineOption table[] = {{"-rom", 1, CMDLINE_ARG_STRING, 1}, {"-fast", 0, CMDLINE_ARG_NONE, 0}};
  ASSERT_EQ(cmdlineRegisterOptions(table, 2), 1);
  // "-fast" itself is valid; the line fails because "-rom", whose last field marks it as required,
  // is absent.
  EXPECT_EQ(parseWords({"-fast"}), 0);
  cmdlineResetParsed();
  EXPECT_EQ(parseWords({"-fast", "-rom", "game.bin"}), 1);
}

struct RegisterCase {
  const char* name;
  CmdlineOption record;
  int32_t result;
};
void PrintTo(const RegisterCase& c, std::ostream* os) { *os << c.name; }

class CmdlineRegister : public Cmdline, public testing::WithParamInterface<RegisterCase> {};

TEST_P(CmdlineRegister, ResultAndStillRegistered) {
  const RegisterCase& c = GetParam();
  EXPECT_EQ(cmdlineRegisterOptions(&c.record, 1), c.result);
  // Holds for the refused records too: a failed registration does not bring back the fixture's
  // table.
  EXPECT_EQ(parseWords({"-w", "1"}), 0) << "the new table replaced the old one";
  cmdlineResetParsed();
  // The record stays registered even when refused.
  char word[CMDLINE_NAME_CHARS + 1] = {};
  // Copies one character less than the name field into a zeroed buffer, so the word is terminated
  // even when the record's name is not. Such a name must then match on its first
  // CMDLINE_NAME_CHARS - 1 characters.
  std::memcpy(word, c.record.name, CMDLINE_NAME_CHARS - 1);
  // Records with arguments are left out, as the bare word would fail for want of them.
  if (c.record.argCount == 0) {
    EXPECT_EQ(parseWords({word}), 1) << word;
  }
}

// Starting from a zeroed record leaves the last field 0, so the option is not required.
CmdlineOption record(const char* name, uint8_t argCount, int32_t type) {
  CmdlineOption r{};
  std::strncpy(r.name, name, sizeof r.name);
  r.argCount = argCount;
  r.argType = type;
  return r;
}

// Every byte of the name is 'q', leaving no terminator, while the zeroed rest makes it an option
// without arguments.
CmdlineOption unterminated() {
  CmdlineOption r{};
  std::memset(r.name, 'q', sizeof r.name);
  return r;
}

const RegisterCase kRegister[] = {
    {"Plain", record("-quick", 0, CMDLINE_ARG_NONE), 1},
    {"RepeatsBuiltinInOtherCase", record("-DEBUG", 1, CMDLINE_ARG_INT), 0},
    {"ArgumentsWithoutType", record("-x", 1, CMDLINE_ARG_NONE), 0},
    {"ArgumentsOfUnknownType", record("-x", 1, 7), 0},
    {"MoreArgumentsThanSlots", record("-x", 5, CMDLINE_ARG_INT), 0},
    {"NameWithoutTerminator", unterminated(), 1},
};

INSTANTIATE_TEST_SUITE_P(Table, CmdlineRegister, testing::ValuesIn(kRegister),
                         [](const testing::TestParamInfo<RegisterCase>& row) { return std::string(row.param.name); });

TEST_F(Cmdline, RefusedArgumentCountIsNotParsedPastTheSlots) {
  const CmdlineOption table[] = {record("-many", 6, CMDLINE_ARG_INT)};
  EXPECT_EQ(cmdlineRegisterOptions(table, 1), 0);
  // As refused records stay registered, the parser does find "-many". Six words are supplied so
  // that it would have something to store for every argument if it did not refuse the count.
  EXPECT_EQ(parseWords({"-many", "1", "2", "3", "4", "5", "6"}), 0);
}

TEST_F(Cmdline, BuiltinMatchesBeforeARegisteredTwin) {
  const CmdlineOption table[] = {record("-Release", 1, CMDLINE_ARG_INT)};
  EXPECT_EQ(cmdlineRegisterOptions(table, 1), 0);
  // If the registered twin matched first, the line would fail for its missing argument.
  EXPECT_EQ(parseWords({"-release"}), 1) << "the built-in takes no argument";
  EXPECT_EQ(cmdlineDebugLevel(), 0);
}

TEST_F(Cmdline, EmptyRegistrationClearsTheTable) {
  // A null table counts as empty whatever the count says, and clearing is a success.
  EXPECT_EQ(cmdlineRegisterOptions(nullptr, 3), 1);
  EXPECT_EQ(parseWords({"-w", "1"}), 0);
  cmdlineResetParsed();
  EXPECT_EQ(cmdlineRegisterOptions(kProgram, 0), 1);
  EXPECT_EQ(parseWords({"-no-glow"}), 0);
  cmdlineResetParsed();
  // A negative count is refused, and the table is still empty afterwards.
  EXPECT_EQ(cmdlineRegisterOptions(kProgram, -1), 0);
  EXPECT_EQ(parseWords({"-no-glow"}), 0);
  cmdlineResetParsed();
  EXPECT_EQ(parseWords({"-debug", "5"}), 1) << "built-ins need no table";
}

// Each code the command line names is the one "-language" reads back to its index; the
// order itself ("eng" 0 to "frc" 27) is pinned by the paths tests.
TEST_F(Cmdline, EveryLanguageCodeParsesToItsIndex) {
  for (int32_t i = 0; i < CMDLINE_LANGUAGE_COUNT; ++i) {
    const char* code = cmdlineLanguageCode(i);
    ASSERT_NE(code, nullptr) << i;
    // A second "-language" would be refused, so each round has to start from a full reset. That
    // also drops the program's table, which the built-in does not need.
    cmdlineResetAll();
    ASSERT_EQ(parseWords({"-language", code}), 1) << code;
    EXPECT_EQ(cmdlineLanguageIndex(), i) << code;
  }
  EXPECT_STREQ(cmdlineLanguageCode(12), "rus");
  EXPECT_EQ(cmdlineLanguageCode(CMDLINE_LANGUAGE_COUNT), nullptr);
  EXPECT_EQ(cmdlineLanguageCode(-1), nullptr);
}

// Lets the paths code read the language chosen on the command line through its hook.
int32_t commandLineLanguage() { return cmdlineLanguageIndex(); }

// The number "-language" gives is the one the language folder is named by: every code,
// written in upper case, reaches its own folder.
TEST_F(Cmdline, EveryLanguageCodeNamesItsFolder) {
  pathsInit();
  pathsSetLanguageHook(commandLineLanguage);
  for (int32_t i = 0; i < PATHS_LANGUAGE_COUNT; ++i) {
    const std::string code = pathsLanguageCode(i);
    std::string upper = code;
    // Valid for lower-case ASCII letters, which the codes consist of: 'f' is 102, and 102 - 97 +
    // 65 = 70 is 'F'.
    for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
    cmdlineResetAll();
    ASSERT_EQ(parseWords({"-language", upper}), 1) << code;
    EXPECT_EQ(cmdlineLanguageIndex(), i) << code;
    // Called after the parse, so that the folder is built from the index just set.
    pathsSetLanguageFolder();
    EXPECT_EQ(pathsLanguageFolder(), ".\\Lang\\" + code + "\\");
  }
  // The hook and the folder are global, so both are put back for the tests that follow.
  pathsSetLanguageHook(nullptr);
  pathsInit();
}

} // namespace
