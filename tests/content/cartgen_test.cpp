// cartgen's parsers: the cartridge's own files parse, and every kind of bad line is
// refused with its line number.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tools/cartgen/cartgen.h"

namespace {

using namespace cartgen;

// The bytes go into the string unchanged, so the parser sees line ends exactly as the file stores
// them.
std::string source(const char* name) {
  const std::vector<uint8_t> b = testsupport::readFileBytes(std::string(PELLMORA_CARTRIDGE_DIR) + "/" + name);
  return std::string(b.begin(), b.end());
}

TEST(CartgenActors, TheCartridgesTableParses) {
  ActorTable t;
  std::string error;
  ASSERT_TRUE(actorsParse(source("actors.txt"), "actors.txt", t, error)) << error;
  // Returns a pointer into t.anims, or null for an unknown name; hence each ASSERT_NE before the
  // pointer is used.
  const auto find = [&](const char* name) -> const ActorAnim* {
    for (const ActorAnim& a : t.anims)
      if (a.name == name) return &a;
    return nullptr;
  };
  // The HD layer's fixed names: the stage-1 placeholder "type6-anim5-1", stage events at anim 11.
  ASSERT_NE(find("jump"), nullptr);
  EXPECT_EQ(find("jump")->number, 5u);
  ASSERT_NE(find("defeated"), nullptr);
  EXPECT_EQ(find("defeated")->number, 11u);
  bool boss6 = false;
  // An art refers to its set by index into t.sets. With no art of type 6 the flag stays false and
  // the test fails.
  for (const ActorArt& a : t.arts)
    if (a.type == 6) boss6 = t.sets[a.set].name == "fighter";
  EXPECT_TRUE(boss6);
  const std::string h = actorsHeader(t);
  EXPECT_NE(h.find("#define ANIM_DEFEATED 11"), std::string::npos);
  EXPECT_NE(h.find("#define FIGHTER_ANIM_COUNT 16"), std::string::npos);
}

TEST(CartgenActors, BadLinesAreRefusedWithTheirLine) {
  const std::string ok = "anim idle 0 4 10 1\nset fighter idle\nart 4 fighter\n";
  struct Case {
    const char* name;
    std::string text;
    const char* where;  // expected start of the message
  } cases[] = {
      {"unknown kind", ok + "sprite 1 2\n", "t:4:"},
      {"anim fields missing", "anim idle 0 4\n" + ok, "t:1:"},
      {"anim number too large", "anim big 64 1 1 0\n" + ok, "t:1:"},
      {"zero frames", "anim none 1 0 1 0\n" + ok, "t:1:"},
      {"ticks above a byte", "anim slow 1 1 256 0\n" + ok, "t:1:"},
      {"loop not 0 or 1", "anim odd 1 1 1 2\n" + ok, "t:1:"},
      {"negative number", "anim neg -1 1 1 0\n" + ok, "t:1:"},
      {"name twice", ok + "anim idle 1 1 1 0\n", "t:4:"},
      {"bad name", "anim 9lives 1 1 1 0\n" + ok, "t:1:"},
      {"set with an unknown anim", ok + "set other walk\n", "t:4:"},
      {"two anims with one number", ok + "anim stand 0 1 1 0\nset other idle stand\n", "t:5:"},
      {"art of an unknown set", ok + "art 5 nobody\n", "t:4:"},
      {"art type twice", ok + "art 4 fighter\n", "t:4:"},
      {"art type zero", ok + "art 0 fighter\n", "t:4:"},
      {"nothing", "# only a comment\n", "t:"},
  };
  for (const Case& c : cases) {
    ActorTable t;
    std::string error;
    EXPECT_FALSE(actorsParse(c.text, "t", t, error)) << c.name;
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.name << ": " << error;
  }
  // The base text alone must parse, or the refusals above would prove nothing about the lines
  // added to it.
  ActorTable t;
  std::string error;
  EXPECT_TRUE(actorsParse(ok + "# a comment\n\n", "t", t, error)) << error;
}

TEST(CartgenFont, TheCartridgesFontParses) {
  Font f;
  std::string error;
  ASSERT_TRUE(fontParse(source("font.txt"), "font.txt", f, error)) << error;
  // '0' and 'A' have pixels, ' ' and a character without a glyph are blank.
  int zero = 0, a = 0, space = 0;
  // A glyph is eight bytes, one per row, so the bit counts add up to its lit pixels.
  for (int r = 0; r < 8; ++r) {
    zero += __builtin_popcount(f.rows['0' - FONT_FIRST][r]);
    a += __builtin_popcount(f.rows['A' - FONT_FIRST][r]);
    space += __builtin_popcount(f.rows[' ' - FONT_FIRST][r]) + __builtin_popcount(f.rows['#' - FONT_FIRST][r]);
  }
  EXPECT_GT(zero, 10);
  EXPECT_GT(a, 10);
  // Counts cannot be negative, so a zero sum proves both characters blank.
  EXPECT_EQ(space, 0);
  EXPECT_NE(fontHeader(f).find("#define FONT_COUNT 64"), std::string::npos);
}

TEST(CartgenFont, BadGlyphsAreRefused) {
  // Each row takes 9 characters with its line end: substr(0, 7 * 9) keeps seven rows, and
  // substr(9) drops the first so that a bad one can replace it.
  const std::string rows = "########\n........\n........\n........\n........\n........\n........\n........\n";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"seven rows", "glyph A\n" + rows.substr(0, 7 * 9)},
      {"short row", "glyph A\n#######\n" + rows.substr(9)},
      {"bad pixel", "glyph A\n#######x\n" + rows.substr(9)},
      {"lower case", "glyph a\n" + rows},
      {"two characters", "glyph AB\n" + rows},
      {"given twice", "glyph A\n" + rows + "glyph A\n" + rows},
      {"no glyph line", rows},
  };
  for (const Case& c : cases) {
    Font f;
    std::string error;
    EXPECT_FALSE(fontParse(c.text, "f", f, error)) << c.name;
    // Only the file name is checked here, not the line number.
    EXPECT_EQ(error.rfind("f:", 0), 0u) << c.name << ": " << error;
  }
  Font f;
  std::string error;
  ASSERT_TRUE(fontParse("glyph A\n" + rows, "f", f, error)) << error;
  // The full first row and empty second show that rows are stored top-down, one bit per pixel;
  // neither would reveal a mirrored bit order.
  EXPECT_EQ(f.rows['A' - FONT_FIRST][0], 0xFF);
  EXPECT_EQ(f.rows['A' - FONT_FIRST][1], 0x00);
}

} // namespace
