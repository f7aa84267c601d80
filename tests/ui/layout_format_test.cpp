// The .eui format: a golden image laid out by hand, description round trips through the
// dump, what the reader builds, and the description errors.
// Cases still wanted: a description over 64 MiB (the writer refuses it; slow to build).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/foundation/memory_environment.h"
#include "tests/ui/ui_fixture.h"
#include "ui/event.h"
#include "ui/layout.h"
#include "ui/layout_writer.h"

namespace {

using uitest::compile;
using uitest::get32;

// A nested widget line both defines a record and links it as a child, so Menu's children are Item,
// then Extra. Records are stored in the order they are defined: Menu, Item, Extra.
const char* const kThreeRecords =
    "root Menu\n"
    "widget Menu\n"
    "  int count 3\n"
    "  event onClick default=Go\n"
    "    call Say \"hi\" 7\n"
    "  widget Item\n"
    "    text label \"A\"\n"
    "  child Extra\n"
    "  switch Item\n"
    "widget Extra\n";

// The image of kThreeRecords, placed by hand: header, table, three records, then per
// record its property table, properties, event calls and arguments, child and switch
// tables. Offsets are spelled out; only the hashes are computed.
std::vector<uint8_t> goldenThreeRecords() {
  // Records start at 20 + 3 * 8 = 44 and end at 44 + 3 * 72 = 260. The last property starts at
  // 1404 and takes 520 bytes, which gives 1924. Starting from zeros matters: table entries are 8
  // bytes wide and only their low 4 are set below.
  std::vector<uint8_t> g(1924, 0);
  auto put = [&g](size_t at, uint32_t v) { uitest::set32(g, at, v); };
  auto hash = [](const char* s) { return static_cast<uint32_t>(nameHash(s)); };
  put(0, 20);   // record table
  put(8, 44);   // root: Menu
  put(16, 3);   // records
  put(20, 44);  // table: Menu, Item, Extra
  put(28, 116);
  put(36, 188);
  // Menu at 44
  put(44, 260);  // property table
  // Within a record, the property, child and switch tables are at +0, +8 and +16, then come the
  // property count at +24, the name hash at +28, the child and switch counts at +32 and +36, and
  // the name at +40. For Menu, the name is therefore at 84.
  put(52, 1372); // child table
  put(60, 1388); // switch table
  put(68, 2);
  put(72, hash("Menu"));
  put(76, 2);
  put(80, 1);
  std::memcpy(&g[84], "Menu", 4);
  // Item at 116
  put(116, 1396);
  // Item has one property and no links, so its child and switch offsets and counts stay 0.
  put(140, 1);
  put(144, hash("Item"));
  std::memcpy(&g[156], "Item", 4);
  // Extra at 188: nothing but its hash and name
  put(216, hash("Extra"));
  std::memcpy(&g[228], "Extra", 5);
  // Menu's properties
  put(260, 276);
  // A property is 512 bytes of value, a type at +512 and a name hash at +516, 520 in all. The
  // second one thus begins at 276 + 520 = 796.
  put(268, 796);
  put(276, 3); // count = 3
  put(276 + 512, 0);
  put(276 + 516, hash("count"));
  // An event keeps its data in the value area: call table at +0, call count at +8, default
  // callback hash at +16.
  put(796, 1316); // onClick: call table
  put(804, 1);
  put(812, hash("Go"));
  put(796 + 512, 14);
  put(796 + 516, hash("onClick"));
  // The table has a single 8-byte entry, so the call follows at 1324. A call is 16 bytes, with its
  // argument table at +0, count at +8 and callback hash at +12; the argument table then starts at
  // 1340.
  put(1316, 1324); // call table -> the call
  put(1324, 1340); // Say: argument table, 2 arguments
  put(1332, 2);
  put(1336, hash("Say"));
  put(1340, 1356);
  put(1348, 1364);
  put(1356, 2); // "hi", padded to 8 bytes
  std::memcpy(&g[1360], "hi", 2);
  // Each argument starts with its type, 0 for an int and 2 for text. These are not the property
  // type codes throughout: a text property has type 4, as Item's label shows.
  put(1364, 0); // 7
  put(1368, 7);
  // Two 8-byte entries put the switch table at 1372 + 16 = 1388. Entries in both tables are record
  // offsets, so Item's 116 appears in each.
  put(1372, 116); // children: Item, Extra
  put(1380, 188);
  put(1388, 116); // switch: Item
  // Item's property
  put(1396, 1404);
  // The zero bytes after the letter serve as the terminator.
  g[1404] = 'A';
  put(1404 + 512, 4);
  put(1404 + 516, hash("label"));
  return g;
}

class LayoutFormat : public ::testing::Test {};

TEST_F(LayoutFormat, ThreeRecordsCompileToTheGoldenBytes) {
  const std::vector<uint8_t> built = compile(kThreeRecords);
  const std::vector<uint8_t> golden = goldenThreeRecords();
  // The sizes must agree before the loop, which indexes both images by the golden size. Stopping
  // at the first difference avoids hundreds of follow-up failures when one structure shifts the
  // rest.
  ASSERT_EQ(built.size(), golden.size());
  for (size_t i = 0; i < golden.size(); ++i) ASSERT_EQ(built[i], golden[i]) << "first difference at byte " << i;
}

TEST_F(LayoutFormat, ReaderBuildsSideRecordsWithoutTouchingTheImage) {
  std::vector<uint8_t> image = compile(kThreeRecords);
  const std::vector<uint8_t> before = image;
  // Holds the records built beside the image. Their value pointers lead into the image, so the
  // vector must neither be resized nor destroyed while r is in use, and r must be released at the
  // end.
  UiLayoutRelocation r;
  char reason[UI_LAYOUT_REASON_CHARS];
  ASSERT_EQ(uiLayoutRead(image.data(), image.size(), &r, reason, sizeof reason), 1) << reason;
  EXPECT_EQ(image, before) << "offsets must stay offsets";
  ASSERT_EQ(r.recordCount, 3);
  EXPECT_EQ(r.root, &r.records[0]);
  for (int32_t i = 0; i < r.recordCount; ++i) {
    // The stored hash and the stored name are separate fields, so this catches a record that was
    // read with one of them from the wrong place.
    EXPECT_EQ(r.records[i].nameHash, nameHash(r.records[i].name)) << r.records[i].name;
  }
  const UiLayoutRecord& menu = r.records[0];
  EXPECT_STREQ(menu.name, "Menu");
  ASSERT_EQ(menu.childCount, 2);
  EXPECT_EQ(menu.children[0], &r.records[1]);
  EXPECT_EQ(menu.children[1], &r.records[2]);
  ASSERT_EQ(menu.switchCount, 1);
  // Links are resolved to entries of the records array, so a child and a switch that name Item
  // give the same pointer.
  EXPECT_EQ(menu.switches[0], &r.records[1]);
  ASSERT_EQ(menu.propertyCount, 2);
  EXPECT_EQ(menu.properties[0].value, image.data() + 276) << "value cells write into the image";
  EXPECT_EQ(menu.properties[0].event, nullptr);
  const UiEvent* click = menu.properties[1].event;
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->defaultCallbackHash, nameHash("Go"));
  ASSERT_EQ(click->callCount, 1);
  EXPECT_EQ(click->calls[0].callbackHash, nameHash("Say"));
  ASSERT_EQ(click->calls[0].argCount, 2);
  EXPECT_STREQ(uiArgText(&click->calls[0], 0), "hi");
  EXPECT_EQ(uiArgInt(&click->calls[0], 1), 7);
  EXPECT_EQ(uiArgInt(&click->calls[0], 2), 0) << "past the last argument reads nothing";
  EXPECT_STREQ(uiArgText(&click->calls[0], 1), "") << "an int is no text";
  uiLayoutRelease(&r);
}

TEST_F(LayoutFormat, ThirtyTwoByteNameReadsAsItsFirst31) {
  // The model is filled in directly because the text description refuses a name over 31 bytes and
  // could not produce this file.
  EuiWriterLayout model;
  model.records.resize(1);
  model.records[0].name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"; // 32 bytes, no room for a NUL
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(euiWriterBuild(model, &image, &error)) << error;
  // The record lies at 20 + 8 = 28 and its name at +40, so the 32nd character is byte 99.
  EXPECT_EQ(image[28 + 40 + 31], '5') << "the file holds all 32 bytes (one record: it lies at 28)";
  UiLayoutRelocation r;
  // A caller that doesn't want the reason may pass null with size 0.
  ASSERT_EQ(uiLayoutRead(image.data(), image.size(), &r, nullptr, 0), 1);
  EXPECT_STREQ(r.records[0].name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  // Hashing the shortened name would give a different value, and links or lookups by the full name
  // would then miss the record.
  EXPECT_EQ(r.records[0].nameHash, nameHash("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")) << "the stored hash is kept";
  uiLayoutRelease(&r);
}

// Everything the description can say, through dump and back to the same bytes.
const char* const kEverything =
    "# every item kind\n"
    "root Screen\n"
    "widget Other hash=@0BADF00D\n"
    "  raw 5 wide 41004200\n"
    "  raw 9 custom 00FF\n"
    "widget Screen\n"
    "  int count -3\n"
    "  flag isVisible 1\n"
    "  float speed -0.0\n"
    "  float big 1e+10\n"
    "  hash atlas IM-Logo\n"
    "  hash @00000001 @DEADBEEF\n"
    "  text label \"tab\\there \\\"quoted\\\" \\x01\"\n"
    "  colour textColor 0x80FF0010\n"
    "  intpair gridPos -1 7\n"
    "  floatpair originalTTPos 0.5 -2.25\n"
    "  layout widgetLayout 4 100.5 -20 8\n"
    "  event onLoad\n"
    "  event onClick default=systemDoThing\n"
    "    call systemDoThing 1 -2 3.5 \"x\" #Screen #@12345678 raw:7:CAFEF00D\n"
    "    call @00C0FFEE\n"
    "    call systemDoThing \"\"\n"
    "  child Other\n"
    "  child \"Two Words\"\n"
    "  switch Other \"Two Words\"\n"
    "  switch Other\n"
    "widget \"Two Words\"\n"
    "  child Other\n";

TEST_F(LayoutFormat, DumpCompilesBackToTheSameBytes) {
  // Comparing bytes is stricter than comparing meaning: the sign of -0.0, the order of records,
  // the raw values and the overridden hash of Other must all survive the text form.
  for (const char* text : {kThreeRecords, kEverything}) {
    const std::vector<uint8_t> first = compile(text);
    std::string dumped, error;
    ASSERT_TRUE(euiDumpText(first.data(), first.size(), &dumped, &error)) << error;
    SCOPED_TRACE(dumped);
    const std::vector<uint8_t> second = compile(dumped);
    EXPECT_EQ(second, first);
    // Dumping a second time shows that the text form is stable as well, so a dump can be compiled
    // and dumped again without its lines changing.
    std::string again;
    ASSERT_TRUE(euiDumpText(second.data(), second.size(), &again, &error));
    EXPECT_EQ(again, dumped);
  }
}

TEST_F(LayoutFormat, DumpNamesKnownHashesAndPrintsTheRestAsHex) {
  const std::vector<uint8_t> image = compile(kEverything);
  std::string dumped, error;
  ASSERT_TRUE(euiDumpText(image.data(), image.size(), &dumped, &error)) << error;
  EXPECT_NE(dumped.find("root Screen\n"), std::string::npos);
  // The image stores only hashes for callbacks. The name can't be read back from one, and the @
  // form keeps the value so that the text still compiles to the same bytes.
  EXPECT_NE(dumped.find("  event onClick default=@"), std::string::npos) << "callback names are not known to the dump";
  EXPECT_NE(dumped.find("  colour textColor 0x80FF0010\n"), std::string::npos);
  EXPECT_NE(dumped.find("widget Other hash=@0BADF00D\n"), std::string::npos);
  EXPECT_NE(dumped.find("#Screen"), std::string::npos) << "a record name is known";
  // The property name "custom" is in the same position: it is stored as a hash and is not among
  // the names the dump knows.
  EXPECT_NE(dumped.find("  raw 9 @"), std::string::npos);
  EXPECT_EQ(dumped.find("IM-Logo"), std::string::npos) << "an arbitrary hashed word cannot be recovered";
}

TEST_F(LayoutFormat, DumpRefusesWhatTheReaderRefuses) {
  std::vector<uint8_t> image = compile(kThreeRecords);
  // 10 bytes is less than the 20-byte header, so the refusal comes before any offset is followed.
  image.resize(10);
  std::string dumped, error;
  EXPECT_FALSE(euiDumpText(image.data(), image.size(), &dumped, &error));
  EXPECT_NE(error.find("header"), std::string::npos) << error;
}

struct TextError {
  const char* name;
  const char* text;
  // Matched as a substring. Rows that leave out the line number check only the wording.
  const char* expected; // part of the message
};

class DescriptionErrors : public ::testing::TestWithParam<TextError> {};

TEST_P(DescriptionErrors, NameTheLine) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(euiWriterCompileText(GetParam().text, &out, &error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  // A failed compile must leave no partial image that a caller could write out by mistake.
  EXPECT_TRUE(out.empty());
}

// Some rows sit right at a limit or rule: the long name has 32 letters, 0x100000000 is one more
// than 32 bits can hold, and three hex digits are not whole bytes. A call argument gets its type
// from its spelling, so 1e5 without a dot is tried as an int and refused, whereas a float property
// accepts 1e+10 because its line states the type. A name defined twice is reported at the second
// definition.
INSTANTIATE_TEST_SUITE_P(
    Rows, DescriptionErrors,
    ::testing::Values(
        TextError{"nameOver31", "widget ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\n", "line 1: the record name"},
        TextError{"duplicateRecord", "widget A\n  widget B\nwidget B\n", "line 3: the record \"B\" is defined twice"},
        TextError{"unknownChild", "widget A\n  int x 1\n  child Nobody\n", "line 3: no record is named \"Nobody\""},
        TextError{"unknownSwitch", "widget A\n  switch B\n", "line 2: no record is named \"B\""},
        TextError{"unknownRoot", "root Z\nwidget A\n", "line 1: no record is named \"Z\""},
        TextError{"tabIndent", "widget A\n\tint x 1\n", "line 2: indent with spaces"},
        TextError{"unevenSiblings", "widget A\n  int x 1\n    int y 2\n", "line 3: the indentation differs"},
        TextError{"unknownItem", "widget A\n  vector v 1\n", "line 2: unknown item \"vector\""},
        TextError{"badInt", "widget A\n  int x 12abc\n", "line 2: \"12abc\" is not a 32-bit integer"},
        TextError{"intTooBig", "widget A\n  int x 0x100000000\n", "is not a 32-bit integer"},
        TextError{"unquotedText", "widget A\n  text t hello\n", "line 2: text wants a \"quoted text\""},
        TextError{"callOutsideEvent", "widget A\n  call f 1\n", "line 2: call does not go under a widget"},
        TextError{"notCallInEvent", "widget A\n  event onClick\n    int x 1\n", "line 3: only call lines go under an event"},
        TextError{"badHashed", "widget A\n  hash h @12\n", "line 2: \"@12\" is neither"},
        TextError{"floatArgWithoutDot", "widget A\n  event e\n    call f 1e5\n", "line 3: \"1e5\" is not a 32-bit integer"},
        TextError{"openQuote", "widget A\n  text t \"abc\n", "line 2: a text has no closing quote"},
        TextError{"oddRaw", "widget A\n  raw 9 v 123\n", "line 2: raw wants an even number"},
        TextError{"secondRoot", "root A\nroot A\nwidget A\n", "line 2: a second root line"},
        TextError{"noWidget", "# nothing\n", "no widget is defined"},
        TextError{"propertyAtTop", "int x 1\n", "line 1: only root and widget lines"},
        TextError{"nulInText", "widget A\n  text t \"a\\x00b\"\n", "line 2: the text has a NUL inside"},
        TextError{"badRawArg", "widget A\n  event e\n    call f raw:1:12\n", "is not raw:TYPE:XXXXXXXX"}),
    [](const ::testing::TestParamInfo<TextError>& p) { return std::string(p.param.name); });

TEST(DescriptionErrorsMore, TextOver255Bytes) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(euiWriterCompileText("widget A\n  text t \"" + std::string(256, 'x') + "\"\n", &out, &error));
  EXPECT_NE(error.find("line 2: the text is over 255 bytes"), std::string::npos) << error;
  // 255 bytes and the terminator fill 256 exactly. The same out and error are used again after the
  // failure, so a failed call must not spoil the next one.
  EXPECT_TRUE(euiWriterCompileText("widget A\n  text t \"" + std::string(255, 'x') + "\"\n", &out, &error)) << error;
}

TEST(WriterModel, RefusesBadIndicesAndOversizedValues) {
  EuiWriterLayout model;
  model.records.resize(2);
  model.records[0].name = "A";
  model.records[1].name = "B";
  std::vector<uint8_t> out;
  std::string error;
  // Indices count from 0, so with two records 2 is the first bad one. Every step below mends the
  // previous mistake before making the next, which leaves one cause for each refusal.
  model.records[0].children = {2};
  EXPECT_FALSE(euiWriterBuild(model, &out, &error));
  model.records[0].children = {1};
  model.root = 2;
  EXPECT_FALSE(euiWriterBuild(model, &out, &error));
  model.root = 0;
  model.records[1].properties.resize(1);
  model.records[1].properties[0].value.resize(513);
  EXPECT_FALSE(euiWriterBuild(model, &out, &error));
  EXPECT_NE(error.find("over 512 bytes"), std::string::npos);
  // 512 bytes is the whole value area of a property and is allowed. The next refusal therefore
  // comes from the name, and the final build shows that this size was never the problem.
  model.records[1].properties[0].value.resize(512);
  model.records[1].name = "";
  EXPECT_FALSE(euiWriterBuild(model, &out, &error));
  // The reader refuses a name hash of 0 too, so the writer stops here instead of producing a file
  // that could not be loaded.
  EXPECT_NE(error.find("name hash is 0"), std::string::npos);
  model.records[1].name = "B";
  EXPECT_TRUE(euiWriterBuild(model, &out, &error)) << error;
}

// Include lines: a file's lines placed under the including line at its indentation.
class IncludeFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    // Anything left by an earlier run with the same id is removed before the folder is made.
    dir_ = std::filesystem::path(::testing::TempDir()) / ("eui_include_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "sub");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string put(const std::string& name, const std::string& text) {
    // Binary mode writes the line ends exactly as given, which the CRLF case depends on. The
    // temporary stream closes at the end of the statement, so the file is complete before its path
    // is returned. The folder must exist already, since opening a stream does not create one.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  std::filesystem::path dir_;
};

TEST_F(IncludeFiles, SubtreeCompilesAsIfWrittenInPlace) {
  // The included file's own root line is left out; nested includes resolve from their
  // own folder; a CRLF file reads like an LF one.
  put("sub/hud.txt", "root Hud\r\nwidget Hud\r\n  int x 1\r\n  include \"bits.txt\"\r\n");
  // The include line stands 2 deep in hud.txt, which itself is placed 4 deep in main.txt, so Bit
  // ends up at 6, as in the text written in place below.
  put("sub/bits.txt", "# bits\nwidget Bit\n  text label \"B\"\n");
  // After sits at 2 again, which makes it a child of Game and shows that the included lines do not
  // change the indentation of what follows.
  const std::string main = put("main.txt", "root Game\nwidget Game\n  widget InGame\n    include sub/hud.txt\n  widget After\n");
  std::vector<uint8_t> included, inline_;
  std::string error;
  ASSERT_TRUE(euiWriterCompileFile(main, &included, &error)) << error;
  ASSERT_TRUE(euiWriterCompileText("root Game\nwidget Game\n  widget InGame\n    widget Hud\n      int x 1\n"
                                   "      widget Bit\n        text label \"B\"\n  widget After\n",
                                   &inline_, &error))
      << error;
  // Equal bytes mean that record order and links match too, not just the set of widgets.
  EXPECT_EQ(included, inline_);
}

struct IncludeError {
  const char* name;
  const char* main;     // main.txt
  const char* expected; // part of the message
};

class IncludeErrors : public IncludeFiles, public ::testing::WithParamInterface<IncludeError> {};

TEST_P(IncludeErrors, NameTheFileAndLine) {
  // All helper files are written for every row. Since sub/ok.txt exists, the dotPart and twoNames
  // rows are refused for how the line is written, not for a missing file.
  put("sub/ok.txt", "widget Ok\n");
  // This file includes itself, so only the nesting limit ends the descent.
  put("sub/loop.txt", "widget L\n  include loop.txt\n");
  put("sub/bad.txt", "widget Bad\n  int x zz\n");
  put("outside.txt", "widget Out\n");
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(euiWriterCompileFile(put("main.txt", GetParam().main), &out, &error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IncludeErrors,
    ::testing::Values(
        IncludeError{"missingFile", "widget A\n  include sub/none.txt\n", "main.txt line 2: cannot read"},
        IncludeError{"absolutePath", "widget A\n  include /etc/passwd\n", "main.txt line 2: include \"/etc/passwd\" is not a relative path"},
        IncludeError{"parentFolder", "widget A\n  include sub/../../outside.txt\n", "is not a relative path"},
        IncludeError{"dotPart", "widget A\n  include ./sub/ok.txt\n", "is not a relative path"},
        IncludeError{"backslash", "widget A\n  include sub\\ok.txt\n", "is not a relative path"},
        IncludeError{"noName", "widget A\n  include\n", "is not a relative path"},
        IncludeError{"twoNames", "widget A\n  include sub/ok.txt sub/ok.txt\n", "include wants one file name"},
        IncludeError{"cycle", "widget A\n  include sub/loop.txt\n", "nest deeper than 8"},
        IncludeError{"errorInside", "widget A\n  include sub/bad.txt\n", "bad.txt line 2: \"zz\" is not a 32-bit integer"},
        IncludeError{"errorAfter", "widget A\n  include sub/ok.txt\n  child Nobody\n", "main.txt line 3: no record is named"}),
    [](const ::testing::TestParamInfo<IncludeError>& p) { return std::string(p.param.name); });

TEST(IncludeFile, MainFileThatCannotBeReadSaysSo) {
  std::vector<uint8_t> out;
  std::string error;
  // No include line asked for this file, so the message is expected to give the path as it was
  // passed in, without a line number before it.
  EXPECT_FALSE(euiWriterCompileFile("/nonexistent/main.txt", &out, &error));
  EXPECT_NE(error.find("cannot read /nonexistent/main.txt"), std::string::npos) << error;
}

} // namespace
