// pkgcheck: the checklist's refusals, the command line's, and the checks themselves on
// the assembled sample package and on small packages made here: one line per missing
// name of every kind and exit code 1, nothing missing gives 0, and start states that do
// not begin play in the packed ROM (swapped, truncated, made for other code) are missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pkgcheck/pkgcheck.h"

namespace {

namespace fs = std::filesystem;
using pkgcheck::Section;

// The exit code and the full printed text of one pkgcheckRun, kept together so that a test can
// print the text when the code is wrong.
struct Outcome {
  int code;
  std::string out;
};

// pkgcheckRun on text written as a checklist file, its output captured.
Outcome check(const std::string& package, const std::string& text) {
  // The name matters beyond this function: reported lines quote it with a line number, and a test
  // below looks for "pkgcheck_list.txt:3)".
  const std::string file = testing::TempDir() + "pkgcheck_list.txt";
  // EXPECT is used in this helper because ASSERT needs a function returning void.
  EXPECT_TRUE(testsupport::writeFileBytes(file, std::vector<uint8_t>(text.begin(), text.end())));
  std::vector<Section> sections;
  std::string error;
  EXPECT_TRUE(pkgcheck::pkgcheckParse(text, file, sections, error)) << error;
  // pkgcheckRun prints to a FILE*, so a temporary file stands in for stdout; closing it deletes
  // it.
  FILE* out = std::tmpfile();
  const int code = pkgcheck::pkgcheckRun(package, file, sections, out);
  // Going from writing to reading on one stream needs a repositioning call in between, and the
  // reading has to start at the top.
  std::rewind(out);
  std::string captured;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) captured.append(buffer, n);
  std::fclose(out);
  return {code, captured};
}

// A newline at the very end adds no empty element, so the size equals the number of lines printed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(PkgcheckList, MalformedChecklistsAreRefusedNamingTheLine) {
  struct Row {
    const char* text;
    const char* error;
  };
  const Row rows[] = {
      {"Scripts\\Monkey.eds\n", "list:1: a name before any [kind] header"},
      {"[entries]\n[textures]\nx\n", "list:2: unknown kind \"textures\""},
      {"# fine\n[entries\nx\n", "list:2: a section header without its closing ']'"},
      {"[]\n", "list:1: an empty section header"},
      {"[atlas TexturesUI/TexturesUI]\n", "list:1: [atlas] takes 2 word(s) after the kind, not 1"},
      {"[trees extra]\n", "list:1: [trees] takes 0 word(s) after the kind, not 1"},
      {"[strings]\n", "list:1: [strings] takes 1 word(s) after the kind, not 0"},
      {"[startstates demo]\nE58TT983D\n", "list:2: a start state is \"NAME 1\" or \"NAME 2\" (its players)"},
      {"[startstates demo]\nE58TT983D 3\n", "list:2: a start state"},
      {"[entries]\na\n\nb\0c\n", "list:4: a NUL byte"},
  };
  for (const Row& row : rows) {
    // strlen stops at the embedded NUL, after 14 characters in that row. Adding 3 takes in the
    // NUL, the 'c' and the last newline, so the parser sees all 17; the other rows need no such
    // addition.
    const std::string text(row.text, row.text + std::strlen(row.text) + (std::strstr(row.error, "NUL") ? 3 : 0));
    SCOPED_TRACE(text);
    std::vector<Section> sections{Section{}};
    std::string error;
    EXPECT_FALSE(pkgcheck::pkgcheckParse(text, "list", sections, error));
    // rfind at position 0 tests for a prefix, which lets a row give just the start of a long
    // message. The line numbers count from 1 and include comments and blank lines.
    EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
    EXPECT_TRUE(sections.empty() || !error.empty());
  }
}

TEST(PkgcheckList, SectionsKeepTheirNamesLinesAndSpacedBankNames) {
  std::vector<Section> s;
  std::string error;
  ASSERT_TRUE(pkgcheck::pkgcheckParse("# top\n[events Master Bank]   # the bank\nUISelect\n\n"
                                      "[entries]\nAudio\\Master Bank.bank  # spaces inside stay\n"
                                      "[startstates pellmora_demo]\nE58TT983D 1\r\n",
                                      "list", s, error))
      << error;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].kind, pkgcheck::Kind::Events);
  // All words after [events form a single argument, so a bank name may contain spaces, whereas
  // [atlas] counts two separate words.
  EXPECT_EQ(s[0].args, std::vector<std::string>{"Master Bank"});
  ASSERT_EQ(s[0].names.size(), 1u);
  EXPECT_EQ(s[0].names[0].line, 3u);
  EXPECT_EQ(s[1].names[0].text, "Audio\\Master Bank.bank");
  // This line ended in "\r\n"; the carriage return must not become part of the name.
  EXPECT_EQ(s[2].names[0].text, "E58TT983D 1");
}

TEST(PkgcheckMain, BadArgumentsAndUnreadableChecklistsExitTwo) {
  const std::string dir = testing::TempDir();
  const std::string good = dir + "pkgcheck_good.txt", bad = dir + "pkgcheck_bad.txt", big = dir + "pkgcheck_big.txt";
  // A header with no names is a valid checklist with nothing to look up, hence the exit code 0 in
  // the last row below.
  ASSERT_TRUE(testsupport::writeFileBytes(good, {'[', 't', 'r', 'e', 'e', 's', ']', '\n'}));
  ASSERT_TRUE(testsupport::writeFileBytes(bad, {'x', '\n'}));
  // One byte over the limit. It consists of '#' throughout, a comment and no malformed entry,
  // which leaves the size as the ground for refusal.
  std::vector<uint8_t> large(pkgcheck::PKGCHECK_MAX_CHECKLIST_BYTES + 1, '#');
  ASSERT_TRUE(testsupport::writeFileBytes(big, large));
  struct Row {
    std::vector<std::string> args;
    int code;
  };
  // The last row is the control: the same package and the good checklist succeed, so the refusals
  // above it come from what those rows change.
  const Row rows[] = {
      {{}, 2},
      {{PELLMORA_PACKAGE_DIR}, 2},
      {{PELLMORA_PACKAGE_DIR, good, "extra"}, 2},
      {{"--help", good}, 2},
      {{PELLMORA_PACKAGE_DIR, dir + "no_such_checklist.txt"}, 2},
      {{PELLMORA_PACKAGE_DIR, dir}, 2},  // a folder is no checklist
      {{PELLMORA_PACKAGE_DIR, bad}, 2},
      {{PELLMORA_PACKAGE_DIR, big}, 2},
      {{dir + "no_such_package", good}, 2},
      {{PELLMORA_PACKAGE_DIR, good}, 0},
  };
  for (const Row& row : rows) {
    std::vector<const char*> argv{"pkgcheck"};
    std::string shown;
    // argv borrows the strings' characters; they belong to rows, which outlives the call. The
    // program name is already at index 0, so argc is one more than the row's arguments.
    for (const std::string& a : row.args) argv.push_back(a.c_str()), shown += " " + a;
    SCOPED_TRACE(shown);
    EXPECT_EQ(pkgcheck::pkgcheckMain(int(argv.size()), argv.data()), row.code);
  }
}

TEST(Pkgcheck, EveryKindReportsItsMissingNamesAndExitsOne) {
  // Found and missing names are mixed within most kinds, so a check that accepts or rejects
  // everything would fail. The "Nope" sections name a container that does not exist: it is
  // reported itself, and so are the names listed under it.
  const Outcome run = check(PELLMORA_PACKAGE_DIR,
                        "[entries]\nScripts\\Monkey.eds\nScripts\\Nope.eds\n..\\content\\package.made\n"
                        "[atlas TexturesUI/TexturesUI UIAtlas]\nPointerDefault_1080\ntype1000-anim0-1_224\ntype1000-anim0-9_224\n"
                        "[atlas TexturesUI/Nope Nope]\nx\n"
                        "[events Master Bank]\nUISelect\nUINope\n"
                        "[trees]\nMonkey/Scheme_InGame\nMonkey/Scheme_InGame/Nope\nNope\n"
                        "[shaders]\nprog_color\nprog_nope\n"
                        "[strings Nope]\nKEY\n"
                        "[widgets Nope]\nW\n"
                        "[startstates pellmora_demo]\nE58TT983D 1\n");
  EXPECT_EQ(run.code, 1);
  const std::vector<std::string> got = lines(run.out);
  // Lines follow the checklist's order, a missing container before its names. The total is the 17
  // listed names plus the 3 missing containers (.atf, .lang, .eui), 20; six are found, which
  // leaves 14.
  const std::vector<std::string> want = {
      "missing entries Scripts\\Nope.eds",
      "missing entries ..\\content\\package.made",  // outside the base folder: never found
      "missing atlas PointerDefault_1080",           // a texture of Images/UI, not an atlas entry
      "missing atlas type1000-anim0-9_224",
      "missing atlas TexturesUI/Nope.atf",
      "missing atlas x",
      "missing events UINope",
      "missing trees Monkey/Scheme_InGame/Nope",
      "missing trees Nope",
      "missing shaders prog_nope",
      "missing strings Strings\\Nope.lang",
      "missing strings KEY",
      "missing widgets UI\\Nope.eui",
      "missing widgets W",
      "pkgcheck: 20 names, 14 missing",
  };
  // Fatal, because the loop below indexes got by the positions of want.
  ASSERT_EQ(got.size(), want.size()) << run.out;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].rfind(want[i], 0), 0u) << got[i] << "\nwant " << want[i];
  EXPECT_NE(run.out.find("pkgcheck_list.txt:3)"), std::string::npos) << "lines name the checklist and line";
}

TEST(Pkgcheck, TheSampleChecklistPassesOnTheSamplePackage) {
  const std::vector<uint8_t> text = testsupport::readFileBytes(PELLMORA_SOURCE_DIR "/content/checklist.txt");
  ASSERT_FALSE(text.empty());
  const Outcome run = check(PELLMORA_PACKAGE_DIR, std::string(text.begin(), text.end()));
  EXPECT_EQ(run.code, 0) << run.out;
  // With nothing missing, the summary is the one line left.
  EXPECT_EQ(lines(run.out).size(), 1u) << run.out;
}

// A package of the ROM and the two start states only (as the build makes them), with
// whatever changes a row makes.
class StartStates : public testing::Test {
protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "pkgcheck_states";
    // The folder has a fixed name under the temporary directory, so leftovers of an interrupted
    // run are cleared before it is filled.
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/ROMs");
    rom_ = testsupport::readFileBytes(PELLMORA_DEMO_ROM);
    one_ = testsupport::readFileBytes(PELLMORA_START_STATE_1P);
    two_ = testsupport::readFileBytes(PELLMORA_START_STATE_2P);
    // The test cuts and swaps these images, and empty ones would make its rows meaningless.
    ASSERT_FALSE(rom_.empty() || one_.empty() || two_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(testsupport::writeFileBytes(dir_ + "/ROMs/" + name, bytes));
  }
  std::string dir_;
  std::vector<uint8_t> rom_, one_, two_;
};

TEST_F(StartStates, ImagesThatDoNotBeginPlayInThePackedRomAreMissing) {
  const std::string list = "[startstates pellmora_demo]\nE58TT983D 1\nFJDKWI834JK2F2 2\n";
  // The cartridge's code past its header turned into NOPs: another program at the same
  // addresses, as a ROM rebuilt without its start states would be.
  std::vector<uint8_t> other = rom_;
  // Writes 0x4E71, the 68000's NOP, high byte first. The first 0x400 bytes stay as built, and the
  // i + 1 bound keeps a pair inside an image of odd length.
  for (size_t i = 0x400; i + 1 < other.size(); i += 2) other[i] = 0x4E, other[i + 1] = 0x71;
  // Keeps the first half, so the beginning still looks like a proper state and the damage lies in
  // what is absent.
  std::vector<uint8_t> cut(one_.begin(), one_.begin() + one_.size() / 2);
  struct Row {
    const char* what;
    std::vector<uint8_t> rom, one, two;
    int code;
    std::vector<std::string> missing;
  };
  // The list asks for E58TT983D with one player and the other state with two, so swapping two
  // intact images must fail both. "another program" leaves the states untouched and changes the
  // ROM alone, which shows they are judged by running in the packed ROM. Without a ROM, the ROM's
  // own line comes first, then both states.
  const Row rows[] = {
      {"as built", rom_, one_, two_, 0, {}},
      {"swapped", rom_, two_, one_, 1, {"E58TT983D", "FJDKWI834JK2F2"}},
      {"truncated", rom_, cut, two_, 1, {"E58TT983D"}},
      {"empty", rom_, {}, two_, 1, {"E58TT983D"}},
      {"another program", other, one_, two_, 1, {"E58TT983D", "FJDKWI834JK2F2"}},
      {"no ROM", {}, one_, two_, 1, {"ROMs\\pellmora_demo.bin", "E58TT983D", "FJDKWI834JK2F2"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Starts each row from an empty folder; otherwise the "no ROM" row would find the ROM written
    // by the row before it.
    fs::remove_all(dir_ + "/ROMs");
    fs::create_directories(dir_ + "/ROMs");
    // An empty ROM means that no file is written, while an empty state is still written, as a file
    // of zero bytes.
    if (!row.rom.empty()) write("pellmora_demo.bin", row.rom);
    write("E58TT983D", row.one);
    write("FJDKWI834JK2F2", row.two);
    const Outcome run = check(dir_, list);
    EXPECT_EQ(run.code, row.code) << run.out;
    const std::vector<std::string> got = lines(run.out);
    // One line per missing name, plus the summary at the end.
    ASSERT_EQ(got.size(), row.missing.size() + 1) << run.out;
    // The space after the name in the expected prefix keeps a longer name with the same beginning
    // from matching.
    for (size_t i = 0; i < row.missing.size(); ++i)
      EXPECT_EQ(got[i].rfind("missing startstates " + row.missing[i] + " ", 0), 0u) << got[i];
  }
}

} // namespace
