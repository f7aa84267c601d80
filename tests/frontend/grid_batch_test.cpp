// Grid-font text through the sprite batch on the null device, with the sample UI atlas's
// font image: the quads a widget's text and the credits page reserve, their binding,
// masks and depths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/text/name_hash.h"
#include "frontend/credits_screen.h"
#include "frontend/grid_text.h"
#include "render/atlas.h"
#include "render/canvas.h"
#include "render/render_device.h"
#include "render/sprite_batch.h"
#include "render/sprite_batch_internal.h"
#include "tests/foundation/memory_environment.h"
#include "tests/render/texture_fixture.h"
#include "ui/widget.h"

namespace {

// Readies the null device, batch, canvases and sample atlas for each test, then opens a batch
// frame that stays open while the test runs. The tests read the batch's state directly, so a
// render call is judged by the quads, masks and depths it adds.
class GridBatchTest : public texturetest::TextureTest {
protected:
  GridBatchTest() : TextureTest(false) {}
  void SetUp() override {
    TextureTest::SetUp();
    // A fatal failure inside the base SetUp only returns from that function, so it has to be asked
    // for here before anything is built on top.
    if (HasFatalFailure()) return;
    int32_t programs = 0;
    shaderProgramTable(&programs);
    ASSERT_EQ(shaderProgramsCreate(), programs) << "every shader works on the null device";
    renderSetDeviceReady(1);
    ASSERT_EQ(spriteBatchCreate(), 1);
    ASSERT_EQ(canvasSystemInit(), 1);
    canvasDefineStartupCanvases();
    ASSERT_EQ(atlasMapCreate(), 1);
    useFolder(PELLMORA_SAMPLE_ATLAS_DIR);
    ASSERT_EQ(atlasLoad(ATLAS_UI_NAME, ATLAS_UI_ALIAS), 1);
    font = atlasFindEntry("IM-FontGridColored_224");
    ASSERT_NE(font, nullptr);
    spriteBatchBeginFrame();
    widget.initDefault();
  }
  void TearDown() override {
    widget.uninit();
    // No test here ends its own frame, because vertices() reads the mapped buffer. The check also
    // covers a SetUp that stopped before the frame was begun.
    if (spriteBatchMapped()) spriteBatchEndFrame();
    atlasShutdown();
    canvasSystemShutdown();
    spriteBatchRelease();
    renderSetDeviceReady(0);
    TextureTest::TearDown();
  }
  // Fills a raw layout block through memcpy at the named byte offsets. Bytes not written stay
  // zero.
  void layout(const char* name, int32_t anchor, float x, float y, int32_t pivot) {
    uint8_t block[WIDGET_LAYOUT_BLOCK_BYTES] = {};
    std::memcpy(block + WIDGET_LAYOUT_ANCHOR_AT, &anchor, 4);
    std::memcpy(block + WIDGET_LAYOUT_X_AT, &x, 4);
    std::memcpy(block + WIDGET_LAYOUT_Y_AT, &y, 4);
    std::memcpy(block + WIDGET_LAYOUT_PIVOT_AT, &pivot, 4);
    widget.setLayoutByHash(nameHash(name), block);
  }
  // The vertices of quads [from, to) of this frame.
  static std::vector<SpriteVertex> vertices(int32_t from, int32_t to) {
    const SpriteBatch& b = spriteBatchState();
    // Copies four vertices a quad, so quads 0 to 12 are vertices 0 to 48. The mapped pointer is
    // only of use while the frame is open.
    return std::vector<SpriteVertex>(b.mappedVertices + 4 * from, b.mappedVertices + 4 * to);
  }

  const AtlasEntryRef* font = nullptr;
  ClWidget widget;
};

TEST_F(GridBatchTest, AWidgetsTextReservesOneQuadAUnitWithTheFontBinding) {
  // The C++ escape yields a real backslash followed by n, so the text has 5 + 2 + 5 = 12 units,
  // and the two break units reserve quads as well.
  widget.setDynamicText("hello\\nworld");
  widget.setInt("pointSize", 16);
  widget.setInt("textLayer", 2600);
  layout("textLayout", 4, 0, 0, 4);
  const int32_t before = spriteBatchState().quads;
  ASSERT_EQ(frontEndGridTextRender(&widget, 0, 0, 0, 0), 12);
  const SpriteBatch& b = spriteBatchState();
  ASSERT_EQ(b.quads, before + 12);
  const std::vector<SpriteVertex> v = vertices(before, before + 12);
  // Centring uses all 12 units, not the longer line: 960 - 8 * 12 + 0.01 = 864.01.
  const float x0 = 960.0f - 16.0f / 2 * 12 + 0.01f;
  // The packer trims the font image of its empty borders: a cell's quad is the stored
  // part of its 16 x 16 square and samples nothing outside the image.
  const AtlasFileEntry& e = font->entry;
  const float y0 = 1080.0f - 16.0f + 0.01f;
  auto inCell = [&](int32_t unit, float cellX, float cellY) {
    // Corner 0 is the top left and corner 3 the bottom right, so these two vertices bound the
    // quad.
    const SpriteVertex* q = &v[4 * unit];
    EXPECT_GE(q[0].x, cellX - 1e-3f) << unit;
    EXPECT_LE(q[3].x, cellX + 16.0f + 1e-3f) << unit;
    EXPECT_GE(q[0].y, cellY - 1e-3f) << unit;
    EXPECT_LE(q[3].y, cellY + 16.0f + 1e-3f) << unit;
  };
  for (int32_t i = 0; i < 5; ++i) inCell(i, x0 + 16.0f * i, y0);
  // Units 5 and 6 are the backslash and the n, which is why the second line starts at quad 7.
  for (int32_t i = 0; i < 5; ++i) inCell(7 + i, x0 + 16.0f * i, y0 + 16.0f); // WORLD at the start x, a line down
  for (int32_t i = 0; i < 4 * 12; ++i) {
    EXPECT_GE(v[i].u, e.u0 - 1e-6f);
    EXPECT_LE(v[i].u, e.u1 + 1e-6f);
    EXPECT_GE(v[i].v, e.v0 - 1e-6f);
    EXPECT_LE(v[i].v, e.v1 + 1e-6f);
  }
  EXPECT_GT(v[3].x - v[0].x, 0.0f) << "H has a visible part";
  // The vertex z stays at -500 whatever the layer is; the layer shows up negated in the quad's
  // depth, 2600 as -2600.
  EXPECT_FLOAT_EQ(v[0].z, -500.0f);
  for (int32_t q = before; q < before + 12; ++q) {
    EXPECT_EQ(b.bindings[q], b.bindings[before]);
    EXPECT_EQ(b.masks[q], 512u);
    EXPECT_FLOAT_EQ(b.depths[q], -2600.0f);
  }
  ASSERT_NE(b.bindings[before], nullptr);
  ASSERT_NE(b.bindings[before]->set, nullptr);
  EXPECT_EQ(b.bindings[before]->set->entries[0].texture, font->page);
  EXPECT_EQ(b.bindings[before]->shader, shaderFind("sh_blend_tex_premult_color_point_sample"));
}

TEST_F(GridBatchTest, StageLayersUseTheStageMaskAndADisabledWidgetHalfAlpha) {
  widget.setDynamicText("AB");
  widget.setInt("pointSize", 8);
  widget.setInt("textLayer", 1850);
  widget.setFlagByHash(nameHash("disabled"), 1);
  const int32_t before = spriteBatchState().quads;
  ASSERT_EQ(frontEndGridTextRender(&widget, 0, 0, 0, 0), 2);
  EXPECT_EQ(spriteBatchState().masks[before], 128u);
  // Alpha is the top byte of the colour: half of 255 is 127.5, cut to 127.
  EXPECT_EQ(vertices(before, before + 1)[0].colour >> 24, 127u);
}

TEST_F(GridBatchTest, TheCreditsPageDrawsItsTextCentredAndPushesTheEmptyCanvas) {
  TextFilePage* page = static_cast<TextFilePage*>(heapAlloc(HEAP_SYSTEM_SLOW, sizeof(TextFilePage)));
  std::memset(page, 0, sizeof *page);
  // FF FE is the UTF-16 little-endian byte order mark, and each unit follows low byte first. The
  // mark takes no quad: A, B, the newline and C make the four counted below.
  const uint8_t bytes[] = {0xFF, 0xFE, 'A', 0, 'B', 0, '\n', 0, 'C', 0};
  ASSERT_EQ(textFileDecode(bytes, sizeof bytes, page), 1);
  page->scroll = -5000.0f; // clamped to -20 at the render
  widget.setPtr(nameHash("vars"), page);
  widget.setInt("textLayer", 1801);
  const int32_t before = spriteBatchState().quads;
  const int32_t depth = uiCanvasDepth();
  systemTextFileRenderZANT(&widget, nullptr);
  EXPECT_FLOAT_EQ(page->scroll, -20.0f);
  ASSERT_EQ(spriteBatchState().quads, before + 4);
  const std::vector<SpriteVertex> v = vertices(before, before + 4);
  // Two cells of 8 are 16 wide, so the line starts 8 left of the centre, at 190.
  EXPECT_FLOAT_EQ(v[0].x, 198.0f - 8.0f) << "AB centred on x 198";
  EXPECT_FLOAT_EQ(v[0].y, 20.0f) << "y = -(offset)";
  // C is quad 3 because the newline holds quad 2. A single cell starts 4 left of 198, and its line
  // lies 8 + 2 = 10 below the first.
  EXPECT_FLOAT_EQ(v[4 * 3].x, 198.0f - 4.0f);
  EXPECT_FLOAT_EQ(v[4 * 3].y, 30.0f);
  EXPECT_EQ(spriteBatchState().masks[before], 128u);
  EXPECT_EQ(uiCanvasDepth(), depth + 1);
  // The render leaves its canvas pushed, so the test pops it to bring the depth back before the
  // transition out.
  uiCanvasPop();
  systemTextFileTransitionOutZANT(&widget, nullptr);
  EXPECT_EQ(widget.getPtr(nameHash("vars")), nullptr);
}

} // namespace
