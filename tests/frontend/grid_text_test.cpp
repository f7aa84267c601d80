// Grid-font text as the sprite batch receives it: quads, cells, line breaks, alignment,
// the fades and the credits' centred lines; the arrow beside a focused button.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontend/grid_text.h"
#include "frontend/prompts.h"
#include "frontend/splash_intro.h"
#include "render/sprite_batch.h"
#include "tests/frontend/screens_fixture.h"

namespace {

using screenstest::ScreensTest;

// A font image at u 0..520, v 0..2, so that cell g spans u 8g..8g+8 and row r v r..r+1.
constexpr GridFontUv kUv = gridFontUvWhole(0.0f, 520.0f, 0.0f, 2.0f);

// One drawn cell in a form easy to compare: the top left corner, the size, the texture corner and
// the alpha byte.
struct Quad {
  float x, y, w, h;
  float u0, v0;
  uint32_t alpha;
};

std::vector<Quad> quads(const std::vector<SpriteVertex>& v) {
  std::vector<Quad> out;
  for (size_t i = 0; i + 3 < v.size(); i += 4) {
    // Corner 3 is diagonal to corner 0, so their difference gives the width and height.
    out.push_back({v[i].x, v[i].y, v[i + 3].x - v[i].x, v[i + 3].y - v[i].y, v[i].u, v[i].v, v[i].colour >> 24});
  }
  return out;
}

std::vector<Quad> build(const std::u16string& text, GridTextStyle style) {
  // Every unit gets a quad, blank or not, so the buffer needs exactly four vertices a unit and
  // quad i always belongs to unit i.
  std::vector<SpriteVertex> v(4 * text.size());
  EXPECT_EQ(gridTextBuild(text.data(), static_cast<int32_t>(text.size()), style, kUv, v.data()),
            static_cast<int32_t>(text.size()));
  return quads(v);
}

GridTextStyle style(float x, float y, float b) {
  // Value initialisation turns off the fields not set here, such as yellow, disabled, fade, typeOn
  // and centred; a test switches on just the one it is about.
  GridTextStyle s{};
  s.x = x;
  s.y = y;
  s.pointSize = b;
  s.maxWidth = GRID_TEXT_DEFAULT_MAX_WIDTH;
  return s;
}

// Undoes the mapping of kUv, where cell g starts at u 8g: u 264 is cell 33, the A. Rounding
// absorbs float error.
int cellOf(const Quad& q) { return static_cast<int>(std::lround(q.u0 / 8.0f)); }

TEST(GridText, BackslashNBreaksTheLineWithTwoBlankCells) {
  const std::u16string text = u"hello\\nworld";
  const std::vector<Quad> q = build(text, style(100, 50, 16));
  ASSERT_EQ(q.size(), 12u);
  const std::u16string upper = u"HELLO";
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(q[i].x, 100.0f + 16.0f * i);
    EXPECT_FLOAT_EQ(q[i].y, 50.0f);
    // Cells count from the space, so H is 72 - 32 = 40, and the h in the text has to land on the
    // same cell.
    EXPECT_EQ(cellOf(q[i]), upper[i] - 32) << "lower case draws the capital";
    EXPECT_EQ(q[i].alpha, 255u);
    EXPECT_FLOAT_EQ(q[i].w, 16.0f);
  }
  EXPECT_EQ(q[5].alpha, 0u) << "the backslash is a blank cell";
  EXPECT_EQ(q[6].alpha, 0u) << "so is the n";
  // The n still sits on the first line, at 196; the pen moves only after it.
  EXPECT_FLOAT_EQ(q[6].x, 100.0f + 16.0f * 6);
  const std::u16string world = u"WORLD";
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(q[7 + i].x, 100.0f + 16.0f * i) << "the next line starts at the start x";
    EXPECT_FLOAT_EQ(q[7 + i].y, 66.0f);
    EXPECT_EQ(cellOf(q[7 + i]), world[i] - 32);
  }
}

TEST(GridText, CellsOutsideTheFontAreBlank) {
  struct Row {
    char16_t unit;
    int32_t cell;
  };
  // Units 32 to 96 map to cells 0 to 64, and a to z fold onto the capitals: z gives 90 - 32 = 58.
  // Everything else is -1, including a lone surrogate, since units are looked up one at a time.
  const Row rows[] = {{u' ', 0},  {u'!', 1},  {u'@', 32}, {u'A', 33}, {u'`', 64}, {u'a', 33}, {u'z', 58},
                      {u'{', -1}, {u'~', -1}, {0x1F, -1}, {0xE9, -1}, {0xFEFF, -1}, {0xD83D, -1}, {0, -1}};
  for (const Row& r : rows) EXPECT_EQ(gridFontCell(r.unit), r.cell) << static_cast<int>(r.unit);
  const std::vector<Quad> q = build(u"A\u00E9{", style(0, 0, 8));
  EXPECT_EQ(q[1].alpha, 0u);
  EXPECT_EQ(q[2].alpha, 0u);
  // A blank cell is hidden by its alpha alone and still has texture coordinates, which must stay
  // within the strip of 65 cells, 520 wide.
  EXPECT_GE(q[1].u0, 0.0f) << "a blank cell samples inside the strip";
  EXPECT_LE(q[2].u0 + 8.0f, 520.0f);
}

TEST(GridText, YellowRowAndHalfAlphaWhenDisabled) {
  GridTextStyle s = style(0, 0, 8);
  s.yellow = 1;
  std::vector<Quad> q = build(u"X", s);
  // The yellow letters are the second row of the font image, which starts at v 1 in kUv.
  EXPECT_FLOAT_EQ(q[0].v0, 1.0f);
  s.disabled = 1;
  q = build(u"X", s);
  EXPECT_EQ(q[0].alpha, 127u);
}

TEST(GridText, FadeBandsInEighths) {
  struct Row {
    float y;
    int32_t credits;
    float alpha;
  };
  // Each step of an eighth takes 4 units, rounded down: at y 510, 10 / 4 gives 2 eighths, or 0.25.
  // Without credits the text fades in over 500 to 532, with credits over 32 to 64; both fade out
  // over 800 to 832. At 828 one eighth is left.
  const Row rows[] = {{500, 0, 0.0f},   {516, 0, 0.5f},   {510, 0, 0.25f}, {532, 0, 1.0f},  {800, 0, 1.0f},
                      {816, 0, 0.5f},   {832, 0, 0.0f},   {900, 0, 0.0f},  {20, 1, 0.0f},   {32, 1, 0.0f},
                      {48, 1, 0.5f},    {60, 1, 0.875f},  {64, 1, 1.0f},   {500, 1, 1.0f},  {828, 1, 0.125f},
                      {-50, 1, 0.0f}};
  for (const Row& r : rows) EXPECT_FLOAT_EQ(gridTextFadeAlpha(r.y, r.credits), r.alpha) << r.y << " " << r.credits;
  GridTextStyle s = style(0, 516, 8);
  s.fade = 1;
  EXPECT_EQ(build(u"X", s)[0].alpha, 127u) << "alpha 4/8 at y 516";
}

TEST(GridText, TypeOnRevealsCharactersWithTheScroll) {
  GridTextStyle s = style(0, 0, 8);
  s.typeOn = 1;
  // The scroll runs negative as the text moves on: 60 * 9 / 60 = 9 characters, which are quads 0
  // to 8.
  s.scroll = -60.0f; // 9 characters per 60 units
  const std::vector<Quad> q = build(u"ABCDEFGHIJKL", s);
  int shown = 0;
  for (const Quad& one : q) shown += one.alpha == 255u ? 1 : 0;
  EXPECT_EQ(shown, 9);
  EXPECT_EQ(q[8].alpha, 255u);
  EXPECT_EQ(q[9].alpha, 0u) << "the tenth waits for more scroll";
}

TEST(GridText, CentredLinesAfterABreakAndWrapping) {
  GridTextStyle s = style(100, 0, 10);
  s.centred = 1;
  std::vector<Quad> q = build(u"AB\\nCDEF\\nG", s);
  // C is quad 4, after A, B and the two break units. Its line of four cells of 10 starts at 100 -
  // 20 = 80.
  EXPECT_FLOAT_EQ(q[4].x, 100.0f - 5.0f * 4) << "centred by the next line's 4 characters";
  EXPECT_FLOAT_EQ(q[10].x, 100.0f) << "no break follows the last line: the start x";
  s = style(0, 0, 10);
  s.maxWidth = 30;
  q = build(u"ABCDE", s);
  // A, B and C fill 0 to 30, so D, which would start at the width limit, opens the next line at
  // the start x.
  EXPECT_FLOAT_EQ(q[3].x, 0.0f);
  EXPECT_FLOAT_EQ(q[3].y, 10.0f) << "wrapped after 30 units";
}

TEST(GridTextStage, CreditsLinesAreCentredOnTheirOwnLength) {
  // Stage text breaks at a real newline, one unit, where widget text uses a backslash and an n. E
  // is therefore quad 5 and G quad 9.
  const std::u16string text = u"ABCD\nEF\r\nG";
  std::vector<SpriteVertex> v(4 * text.size());
  gridTextBuildStage(text.data(), static_cast<int32_t>(text.size()), 1, 198, 10, 0, 2.0f, kUv, v.data());
  const std::vector<Quad> q = quads(v);
  EXPECT_FLOAT_EQ(q[0].x, 198.0f - 16.0f);
  EXPECT_FLOAT_EQ(q[0].w, 8.0f);
  // The carriage return counts towards the line's length although it is blank: three cells of 8
  // put the start at 198 - 12 = 186, not 190.
  EXPECT_FLOAT_EQ(q[5].x, 198.0f - 4.0f * 3) << "EF and the carriage return";
  EXPECT_FLOAT_EQ(q[5].y, 20.0f) << "a line is 8 + the gap of 2";
  EXPECT_EQ(q[7].alpha, 0u) << "the carriage return is blank";
  EXPECT_EQ(q[4].alpha, 0u) << "the newline draws nothing";
  EXPECT_FLOAT_EQ(q[9].y, 30.0f);
}

TEST(GridTextStage, CentredLinesBelowTheScreenGoOffIt) {
  std::u16string text;
  for (int i = 0; i < 30; ++i) text += u"L\n";
  std::vector<SpriteVertex> v(4 * text.size());
  gridTextBuildStage(text.data(), static_cast<int32_t>(text.size()), 1, 198, 0, 0, 2.0f, kUv, v.data());
  const std::vector<Quad> q = quads(v);
  EXPECT_FLOAT_EQ(q[2 * 20].y, 200.0f);
  EXPECT_FLOAT_EQ(q[2 * 21].y, 10000.0f) << "past y 202 the rest is off screen";
  EXPECT_FLOAT_EQ(q[2 * 29].y, 10000.0f) << "and stays there";
}

// Adds nothing to ScreensTest but a suite name for the widget tests.
class GridWidgetTest : public ScreensTest {};

TEST_F(GridWidgetTest, TenCharactersAtPointSixteenCentredOnTheScreen) {
  // The numbers of a layout are anchor, x, y and pivot. The root's offset of 5, 7 is there to show
  // that a parent's layout reaches the text, and Nested adds a second level.
  loadLayout("Grid", R"(widget Root
  layout widgetLayout 0 5 7 0
  widget T
    layout textLayout 4 0 0 4
    int pointSize 16
    text dynamicText "0123456789"
  widget Nested
    layout widgetLayout 0 100 200 0
    widget Inner
      layout textLayout 0 3 4 0
)");
  char16_t scratch[256];
  int32_t n = 0;
  ASSERT_NE(gridTextWidgetText(w("T"), scratch, &n), nullptr);
  EXPECT_EQ(n, 10);
  float x = 0, y = 0;
  gridTextWidgetOrigin(w("T"), n, 16.0f, &x, &y);
  // Ten characters of 16 are 160 wide, and half of that is taken from 960: 885.01 with the root's
  // 5.
  EXPECT_FLOAT_EQ(x, 960.0f - 80.0f + 0.01f + 5.0f) << "plus the root's layout x";
  EXPECT_FLOAT_EQ(y, 1080.0f - 16.0f + 0.01f + 7.0f);
  gridTextWidgetOrigin(w("Inner"), 3, 8.0f, &x, &y);
  // Inner's own 3 plus 100 from Nested and 5 from Root gives 108.01, so the walk must not stop at
  // the first parent.
  EXPECT_FLOAT_EQ(x, 3.0f + 0.01f + 100.0f + 5.0f) << "every ancestor's layout adds";
  EXPECT_FLOAT_EQ(y, 4.0f + 0.01f + 200.0f + 7.0f);
}

TEST_F(GridWidgetTest, TextComesFromUnicodeThenNarrowThenLocalised) {
  loadLayout("Texts", "widget Root\n  widget A\n    text dynamicText \"narrow\"\n  widget B\n");
  char16_t scratch[256];
  int32_t n = 0;
  EXPECT_EQ(std::u16string(gridTextWidgetText(w("A"), scratch, &n)), u"narrow");
  // The narrow text is left in place, so this shows that the wide one wins when both are set.
  w("A")->setDynamicUnicodeText(u"wide");
  EXPECT_EQ(std::u16string(gridTextWidgetText(w("A"), scratch, &n)), u"wide");
  EXPECT_EQ(gridTextWidgetText(w("B"), scratch, &n), nullptr) << "no text: nothing to draw";
  // The calls before left their lengths in n, so a zero here means that it is written even when
  // there is no text.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(frontEndGridTextRender(w("A"), 0, 0, 0, 0), 0) << "no batch or font: nothing drawn, no fault";
}

TEST(ButtonArrow, PlacedBesideTheText) {
  struct Row {
    int32_t pivot, pointSize;
    float w;
    float x, y;
  };
  // The sums are left open to show each part. The arrow stands half the text width and 32 more to
  // the left of x 100; pivot 8 takes off another half width. At point size 24, y loses 18 more
  // than at 16, and pivot 7 gets 12 of it back: 50 + 16 - 12 - 18 + 12 = 48.
  const Row rows[] = {
      {0, 16, 80, 100 - 40 - 32, 50 + 16},
      {8, 16, 80, 100 - 40 - 32 - 40, 50 + 16 - 8},
      {7, 16, 80, 100 - 40 - 32, 50 + 16 - 8},
      {7, 24, 120, 100 - 60 - 32, 50 + 16 - 12 - 18 + 12},
      {8, 24, 120, 100 - 60 - 32 - 60, 50 + 16 - 12 - 18},
      {4, 24, 120, 100 - 60 - 32, 50 + 16 - 18},
  };
  for (const Row& r : rows) {
    float x = 0, y = 0;
    promptArrowPosition(100, 50, r.pivot, r.pointSize, r.w, &x, &y);
    EXPECT_FLOAT_EQ(x, r.x) << r.pivot << " " << r.pointSize;
    EXPECT_FLOAT_EQ(y, r.y) << r.pivot << " " << r.pointSize;
  }
}

} // namespace

namespace {

// A font image stored trimmed: 4 pixels gone at the left, 1 row at the top and bottom,
// stored at u 0.5..(0.5 + 512 px) of a 1024-pixel page.
TEST(GridText, ATrimmedFontMapsThroughTheWholeGridAndStaysInside) {
  const float px = 1.0f / 1024.0f;
  // The stored part is 516 x 14 pixels of a 520 x 16 image, set in by 4 and 1.
  const GridFontUv uv = gridFontUvOf(0.5f, 0.25f, 0.5f + 516 * px, 0.25f + 14 * px, 516, 14, 520, 16, 4, 1);
  // The result spans the untrimmed grid, so its left and top edges lie outside the stored part.
  // Cells can then be found by plain division: the left edge plus 520 pixels is the right edge.
  EXPECT_FLOAT_EQ(uv.left, 0.5f - 4 * px);
  EXPECT_FLOAT_EQ(uv.right, 0.5f + 516 * px);
  EXPECT_FLOAT_EQ(uv.top, 0.25f - 1 * px);
  EXPECT_FLOAT_EQ(uv.bottom, 0.25f + 15 * px);
  GridTextStyle s{};
  s.pointSize = 16;
  s.maxWidth = GRID_TEXT_DEFAULT_MAX_WIDTH;
  const std::u16string text = u"!A";
  std::vector<SpriteVertex> v(8);
  gridTextBuild(text.data(), 2, s, uv, v.data());
  // '!' is cell 1: pixels 8..16, all stored; rows 0..8 of which row 0 is trimmed.
  EXPECT_FLOAT_EQ(v[0].x, 0.0f);
  // Pixel 8 of the grid is pixel 4 of the stored part, as 4 were trimmed before it.
  EXPECT_FLOAT_EQ(v[0].u, 0.5f + 4 * px);
  EXPECT_FLOAT_EQ(v[0].y, 2.0f) << "one trimmed row of 8 is 2 of 16 units";
  EXPECT_FLOAT_EQ(v[0].v, 0.25f);
  EXPECT_FLOAT_EQ(v[3].y, 16.0f);
  // The A lies clear of the left trim, so its quad keeps the full width from 16 to 32.
  EXPECT_FLOAT_EQ(v[4].x, 16.0f);
  EXPECT_FLOAT_EQ(v[7].x, 32.0f);
  // The space (cell 0, pixels 0..8) lies half outside: its quad keeps to the stored half.
  const std::u16string space = u" ";
  gridTextBuild(space.data(), 1, s, uv, v.data());
  // Only pixels 4 to 8 of the cell are stored. At 2 units a pixel the quad starts at 8, and its u
  // is the stored part's left edge.
  EXPECT_FLOAT_EQ(v[0].x, 8.0f);
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);
}

} // namespace
