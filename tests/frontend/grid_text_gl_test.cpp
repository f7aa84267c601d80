// Grid-font text drawn on llvmpipe: a widget's text and a disabled one through the
// sprite batch into a 1920 x 1080 target with the sample atlas's font, read back. The
// letters' cells hold the font's blue (or yellow) pixels, spaces and breaks hold none.
// PELLMORA_TEST_PNG=<folder> keeps the frame as grid_text.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/text/name_hash.h"
#include "frontend/grid_text.h"
#include "render/atlas.h"
#include "tests/render/target_fixture.h"
#include "ui/widget.h"

using namespace targettest;

namespace {

// Adds the startup canvases and the sample atlas to the render target fixture, so that text can be
// drawn, read back and judged by the alpha in each letter's cell.
class GridTextGlTest : public TargetTest {
protected:
  void SetUp() override {
    TargetTest::SetUp();
    if (HasFatalFailure()) return;
    canvasDefineStartupCanvases();
    ASSERT_EQ(atlasMapCreate(), 1);
    useFolder(PELLMORA_SAMPLE_ATLAS_DIR);
    ASSERT_EQ(atlasLoad(ATLAS_UI_NAME, ATLAS_UI_ALIAS), 1);
    ASSERT_NE(atlasFindEntry("IM-FontGridColored_224"), nullptr);
  }
  void TearDown() override {
    atlasShutdown();
    TargetTest::TearDown();
  }
  // Anchor and pivot stay zero, which puts the first cell's top left corner at (x, y); the pixel
  // checks count their cells from there.
  static void place(ClWidget& w, float x, float y) {
    uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES] = {};
    std::memcpy(block + WIDGET_LAYOUT_X_AT, &x, 4);
    std::memcpy(block + WIDGET_LAYOUT_Y_AT, &y, 4);
    w.setLayoutByHash(nameHash("textLayout"), block);
  }
  // Pixels of the cell whose alpha is above half, in the w x h frame.
  static int lit(const std::vector<uint8_t>& rgba, uint32_t w, int x0, int y0, int size) {
    int n = 0;
    // Leaves out a one-pixel border, so the 0.01 offset or a neighbour's edge cannot tip the
    // count. A cell of 64 is searched over 62 x 62 pixels.
    for (int y = y0 + 1; y < y0 + size - 1; ++y) {
      for (int x = x0 + 1; x < x0 + size - 1; ++x) n += rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] > 128 ? 1 : 0;
    }
    return n;
  }
};

TEST_F(GridTextGlTest, LettersShowAndBlanksStayEmpty) {
  ClWidget text;
  text.initDefault();
  // Seven units: H, I, the space, the backslash, the n, Y and O. The blanks count in the render's
  // result too.
  text.setDynamicText("HI \\nYO");
  text.setInt("pointSize", 64);
  text.setInt("textLayer", 2600);
  place(text, 100, 100);
  ClWidget faded;
  faded.initDefault();
  faded.setDynamicText("DIM");
  faded.setInt("pointSize", 64);
  faded.setInt("textLayer", 2600);
  faded.setFlagByHash(nameHash("disabled"), 1);
  place(faded, 100, 400);
  spriteBatchBeginFrame();
  ASSERT_EQ(frontEndGridTextRender(&text, 0, 0, 0, 0), 7);
  ASSERT_EQ(frontEndGridTextRender(&faded, 0, 1, 0, 0), 3);
  buildAll();
  spriteBatchEndFrame();
  ClRenderTargetGroup* g = group(1920, 1080);
  ASSERT_TRUE(g);
  renderBindTargetGroup(g);
  // The target starts with alpha 0, so whatever alpha is read back was put there by the text.
  renderClear(0, 1.0f);
  renderPushTargetOrtho();
  // List 6 draws the layer 2600 used by both widgets; the credits test below draws layer 1801 with
  // list 3.
  spriteBatchDrawList(6);
  renderPopMatrices();
  const std::vector<uint8_t> rgba = readGroup(g);
  gfxtest::dumpPng("grid_text", rgba, 1920, 1080);
  const int x0 = 100, y0 = 100, b = 64;
  EXPECT_GT(lit(rgba, 1920, x0, y0, b), 100) << "H";
  EXPECT_GT(lit(rgba, 1920, x0 + b, y0, b), 50) << "I";
  EXPECT_EQ(lit(rgba, 1920, x0 + 2 * b, y0, b), 0) << "the space";
  EXPECT_EQ(lit(rgba, 1920, x0 + 3 * b, y0, b), 0) << "the backslash";
  EXPECT_EQ(lit(rgba, 1920, x0 + 4 * b, y0, b), 0) << "the n";
  EXPECT_GT(lit(rgba, 1920, x0, y0 + b, b), 50) << "Y on the next line";
  // This is where Y would stand, at x 420, if the break had not moved it to the next line.
  EXPECT_EQ(lit(rgba, 1920, x0 + 5 * b, y0, b), 0);
  // An alpha of about 127 is below the limit of 128 in lit(), so a faded letter counts as empty
  // here and is measured by the wider band below.
  EXPECT_EQ(lit(rgba, 1920, x0, 400, b), 0) << "a disabled text is drawn at half alpha";
  int halfLit = 0;
  // The same inner 62 x 62 pixels as lit() would take for the D at (100, 400), but counting alphas
  // from 41 to 199.
  for (int y = 401; y < 463; ++y) {
    for (int x = 101; x < 163; ++x) {
      const uint8_t a = rgba[(static_cast<size_t>(y) * 1920 + x) * 4 + 3];
      halfLit += a > 40 && a < 200 ? 1 : 0;
    }
  }
  EXPECT_GT(halfLit, 50) << "D at about half alpha";
  text.uninit();
  faded.uninit();
}

TEST_F(GridTextGlTest, TheCreditsPageCentresItsLinesOnTheWideStage) {
  const std::u16string text = u"CREDITS\nA\nLONGER LINE";
  spriteBatchBeginFrame();
  // The result counts every unit, newlines included: 7 + 1 + 1 + 1 + 11 = 21.
  ASSERT_EQ(gridTextDrawStage(1801, 1, 198, 20, text.data(), static_cast<int32_t>(text.size()), 0, 2.0f),
            static_cast<int32_t>(text.size()));
  buildAll();
  spriteBatchEndFrame();
  ClRenderTargetGroup* g = group(398, 224);
  ASSERT_TRUE(g);
  renderBindTargetGroup(g);
  renderClear(0, 1.0f);
  renderPushTargetOrtho();
  spriteBatchDrawList(3); // the wide stage's list: layers 1800-1899
  renderPopMatrices();
  const std::vector<uint8_t> rgba = readGroup(g);
  gfxtest::dumpPng("credits_page", rgba, 398, 224);
  // Each line's lit columns are centred on x 198 (within a cell).
  auto litSpan = [&](int y0, int* left, int* right) {
    *left = 398;
    *right = -1;
    // The span starts inverted, left 398 and right -1, so a band with nothing lit keeps left above
    // right and fails the ASSERT_LE below.
    for (int y = y0; y < y0 + 8; ++y) {
      for (int x = 0; x < 398; ++x) {
        if (rgba[(static_cast<size_t>(y) * 398 + x) * 4 + 3] > 128) {
          *left = std::min(*left, x);
          *right = std::max(*right, x);
        }
      }
    }
  };
  for (int line = 0; line < 3; ++line) {
    int left = 0, right = 0;
    // Lines start at y 20, 30 and 40: a cell of 8 and the gap of 2.
    litSpan(20 + 10 * line, &left, &right);
    ASSERT_LE(left, right) << "line " << line << " shows";
    // The right column is inclusive, hence the + 1. Seven full cells would light 170 to 225, and
    // (170 + 225 + 1) / 2 is 198. Glyphs need not fill their cells, so one cell of 8 is allowed
    // either way.
    EXPECT_NEAR((left + right + 1) / 2.0, 198.0, 8.0) << "line " << line;
  }
}

} // namespace
