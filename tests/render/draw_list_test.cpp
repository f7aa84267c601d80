// The draw list on llvmpipe: quads placed in the canvases, sorted and emitted into the
// sprite-batch lists of their layers, drawn into targets of their passes and read back;
// the capacity, the order within a layer, producer errors and a batch that runs full.
#include <gtest/gtest.h>

#include "foundation/text/name_hash.h"
#include "tests/render/target_fixture.h"

using namespace targettest;

namespace {

// These tests drive the sprite draw list from adding entries to reading back pixels. A drawing
// frame runs in a fixed order: spriteBatchBeginFrame, drawListAdd, drawListSortAndEmit, which
// turns sorted entries into batch quads, then spriteBatchEndFrame, while drawListFrameEnd empties
// the list. The list and the batch are global state reached through free functions, so a test that
// runs several rounds has to end both. Most checks compare the batch's parallel arrays, where
// index q stands for one quad, with values worked out by hand.
class DrawListTest : public TargetTest {
protected:
  void SetUp() override {
    TargetTest::SetUp();
    // An ASSERT in the base SetUp returns from that function only, so its failure has to be tested
    // here before any canvas or shader is used.
    if (HasFatalFailure()) return;
    canvasDefineStartupCanvases();
    colour = drawBindingGet(shaderFind("sh_blend_color"));
    // drawListAdd ignores a null binding, so without this check a missing shader would show up
    // later as puzzling quad counts.
    ASSERT_TRUE(colour);
  }

  // The frame's render-thread steps up to the built lists.
  static void emitAndBuild() {
    // The emission comes first because the lists are built from the quads it puts into the batch.
    drawListSortAndEmit();
    buildAll();
    spriteBatchEndFrame();
  }

  // Adds a w x h quad placed at (x, y) from the canvas's top-left.
  static void add(const char* canvas, uint16_t layer, DrawBinding* b, float x, float y, float w, float h, uint32_t argb) {
    CanvasPoint p{};
    // A failed assertion leaves this helper but not the calling test: nothing is added, and the
    // caller's check of the entry count fails as well.
    ASSERT_EQ(canvasAlignByName(&p, nameHash(canvas), x, y, w, h, CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE,
                                CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE),
              1);
    drawListAdd(layer, b, p.x, p.y, w, h, argb, nullptr, nullptr);
  }

  DrawBinding* colour = nullptr;
};

// The build-order row of a list.
size_t passOfList(int32_t list) {
  // Row 0 is also the answer for a list that is not in the table, so callers should pass only
  // lists that the build order holds.
  for (size_t i = 0; i < std::size(SPRITE_BATCH_BUILD_ORDER); ++i) {
    if (SPRITE_BATCH_BUILD_ORDER[i].list == list) return i;
  }
  return 0;
}

struct Placed {
  const char* canvas;
  uint16_t layer;
  int32_t list; // -1: never drawn
  int32_t x, y, w, h;
  uint32_t argb;
};

TEST_F(DrawListTest, QuadsReachTheListsOfTheirLayersAndCoverTheirRectangles) {
  // The drawn rows stand in ascending layer order, which is also the emission order, so row i
  // becomes quad i. The row that is never drawn stays last, which keeps both loops below in step
  // with the table.
  const Placed placed[] = {
      {"ZV", 100, 5, 10, 20, 30, 40, 0xFFFF0000u},        {"ZVWide", 1850, 3, 300, 100, 50, 60, 0xFF00FF00u},
      {"FULL", 2600, 6, 100, 200, 300, 150, 0xFF0000FFu}, {"FULL", 2750, 8, 1500, 900, 400, 180, 0xFFFFFF00u},
      {"FULL", 4000, -1, 0, 0, 1920, 1080, 0xFFFFFFFFu},
  };
  spriteBatchBeginFrame();
  for (const Placed& p : placed) add(p.canvas, p.layer, colour, p.x, p.y, p.w, p.h, p.argb);
  EXPECT_EQ(drawListCount(), 5) << "the entry above 3999 is counted";
  emitAndBuild();
  const SpriteBatch& b = spriteBatchState();
  ASSERT_EQ(b.quads, 4) << "layer 4000 never reaches the batch";
  int32_t q = 0;
  for (const Placed& p : placed) {
    if (p.list < 0) continue;
    SCOPED_TRACE(p.layer);
    ASSERT_EQ(list(p.list).count, 1);
    EXPECT_EQ(b.masks[q], SPRITE_BATCH_BUILD_ORDER[passOfList(p.list)].mask);
    // The depth is the negated layer, so layer 2600 is stored as -2600.
    EXPECT_EQ(b.depths[q], -static_cast<float>(p.layer));
    EXPECT_EQ(b.bindings[q], colour);
    EXPECT_EQ(b.clipIds[q], 0);
    const SpriteIndexRange r = b.indexRanges[q];
    ASSERT_EQ(r.count, 6u);
    // Each quad owns four vertices, and its two triangles share the diagonal from the second
    // vertex to the third. Quad 2 starts at vertex 8 and gives 8, 9, 10 and 9, 11, 10.
    const uint32_t f = 4u * static_cast<uint32_t>(q);
    const uint32_t expected[6] = {f, f + 1, f + 2, f + 1, f + 3, f + 2};
    EXPECT_EQ(std::vector<uint32_t>(b.staging + r.first, b.staging + r.first + 6), std::vector<uint32_t>(expected, expected + 6));
    ++q;
  }
  struct Pass {
    int32_t list;
    float w, h;
  };
  // These rows follow the order of the placed table, since drawn indexes that table. The widths
  // matter: the quad of list 3 spans x 300 to 350, which fits a target 398 wide but would be cut
  // off at 320.
  const Pass passes[] = {{5, 320, 224}, {3, 398, 224}, {6, 1920, 1080}, {8, 1920, 1080}};
  int32_t drawn = 0;
  for (const Pass& pass : passes) {
    const Placed& p = placed[drawn++];
    SCOPED_TRACE(pass.list);
    ClRenderTargetGroup* g = group(pass.w, pass.h);
    ASSERT_TRUE(g);
    renderBindTargetGroup(g);
    // Clearing to 0 gives the transparent black that checkRect expects outside the rectangle.
    renderClear(0, 1.0f);
    renderPushTargetOrtho();
    spriteBatchDrawList(pass.list);
    renderPopMatrices();
    const uint32_t w = static_cast<uint32_t>(pass.w), h = static_cast<uint32_t>(pass.h);
    const std::vector<uint8_t> rgba = readGroup(g);
    gfxtest::dumpPng("draw_list_pass_" + std::to_string(pass.list), rgba, w, h);
    const RectCheck c = checkRect(rgba, w, h, p.x, p.y, p.x + p.w, p.y + p.h, argbToRgba(p.argb), Rgba{0, 0, 0, 0});
    EXPECT_EQ(c.wrongInside, 0);
    EXPECT_EQ(c.wrongOutside, 0);
  }
  // Zero depth on both stacks shows that each pass popped the matrices it pushed.
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 0);
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_VIEW), 0);
  drawListFrameEnd();
  EXPECT_EQ(drawListCount(), 0);
}

TEST_F(DrawListTest, EmittedVerticesCarryCornersTextureCornersAndExchangedColour) {
  spriteBatchBeginFrame();
  const float uvMin[2] = {0.25f, 0.5f}, uvMax[2] = {0.75f, 1.0f};
  drawListAdd(100, colour, 10, 20, 30, 40, 0x80112233u, uvMin, uvMax);
  drawListSortAndEmit();
  // The pointer is taken inside the batch frame and used again after the second emission below.
  const SpriteVertex* v = spriteBatchState().mappedVertices;
  ASSERT_TRUE(v);
  // Position (10, 20) and size 30 x 40 put the far corner at (40, 60). The colour swaps its red
  // and blue bytes while alpha and green stay, so 0x80112233 becomes 0x80332211.
  const SpriteVertex expected[4] = {
      {0.25f, 0.5f, 0x80332211u, 0, 0, 0, 10, 20, 0},
      {0.75f, 0.5f, 0x80332211u, 0, 0, 0, 40, 20, 0},
      {0.25f, 1.0f, 0x80332211u, 0, 0, 0, 10, 60, 0},
      {0.75f, 1.0f, 0x80332211u, 0, 0, 0, 40, 60, 0},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The comparison is by bytes, so a z of negative zero would fail here although it equals 0 as
    // a float.
    EXPECT_EQ(std::memcmp(&v[i], &expected[i], sizeof(SpriteVertex)), 0);
  }
  // zFactor scales the layer into z.
  drawListEmitLayers(0x100, 100, 100, 0.5f);
  // The second emission appends the same sorted entry as quad 1, whose first vertex is v[4]; layer
  // 100 times 0.5 gives 50.
  EXPECT_EQ(v[4].z, 50.0f);
  spriteBatchEndFrame();
}

struct RangeRow {
  uint16_t layer;
  uint32_t mask; // 0: not emitted
};

TEST_F(DrawListTest, EveryLayerRangeGoesToItsPassBit) {
  // Both ends of each range are listed, so a boundary that is off by one gives some row the wrong
  // mask: 1899 belongs to 0x80, while 1900 is back at 0x100. The last row is the largest layer a
  // uint16_t can hold.
  const RangeRow rows[] = {{0, 0x100},    {1799, 0x100}, {1800, 0x80},  {1899, 0x80},  {1900, 0x100},
                           {2499, 0x100}, {2500, 0x200}, {2699, 0x200}, {2700, 0x800}, {2799, 0x800},
                           {2800, 0x200}, {3999, 0x200}, {4000, 0},     {65535, 0}};
  spriteBatchBeginFrame();
  // Added highest first: the emission follows the ranges, not the adds.
  for (int i = static_cast<int>(std::size(rows)) - 1; i >= 0; --i) {
    drawListAdd(rows[i].layer, colour, static_cast<float>(i), 0, 1, 1, 0xFFFFFFFFu, nullptr, nullptr);
  }
  drawListSortAndEmit();
  const SpriteBatch& b = spriteBatchState();
  // The emission order is the order of the ranges: 0-1799, 1800-1899, 1900-2499, ...
  const uint16_t expectedOrder[] = {0, 1799, 1800, 1899, 1900, 2499, 2500, 2699, 2700, 2799, 2800, 3999};
  ASSERT_EQ(b.quads, static_cast<int32_t>(std::size(expectedOrder)));
  for (int32_t q = 0; q < b.quads; ++q) {
    SCOPED_TRACE(expectedOrder[q]);
    EXPECT_EQ(b.depths[q], -static_cast<float>(expectedOrder[q]));
    // Layers are unique in the table, so exactly one row matches each quad.
    for (const RangeRow& r : rows) {
      if (r.layer == expectedOrder[q]) {
        EXPECT_EQ(b.masks[q], r.mask);
      }
    }
  }
  spriteBatchEndFrame();
}

TEST_F(DrawListTest, OneLayerComesOutByBindingAddressThenInAddOrder) {
  DrawBinding* bindings[3] = {drawBindingGet(shaderFind("sh_add_color")), drawBindingGet(shaderFind("sh_multiply_color")),
                              drawBindingGet(shaderFind("sh_blend_tex_mult_color"))};
  std::sort(bindings, bindings + 3);
  // The fixed seed gives the same shuffles on every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    spriteBatchBeginFrame();
    // Twelve entries in one layer: four per binding, added in a shuffled order; x holds
    // the add number.
    std::vector<int> which = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
    std::shuffle(which.begin(), which.end(), rng);
    for (size_t i = 0; i < which.size(); ++i) drawListAdd(500, bindings[which[i]], static_cast<float>(i), 0, 1, 1, ~0u, nullptr, nullptr);
    drawListSortAndEmit();
    const SpriteBatch& b = spriteBatchState();
    ASSERT_EQ(b.quads, 12);
    for (int32_t q = 1; q < 12; ++q) {
      // Quad q starts at vertex 4 * q, and the x of that corner is the add number passed in above.
      const float previousX = b.mappedVertices[4 * (q - 1)].x, x = b.mappedVertices[4 * q].x;
      ASSERT_LE(b.bindings[q - 1], b.bindings[q]) << "binding address ascending";
      if (b.bindings[q - 1] == b.bindings[q]) {
        EXPECT_LT(previousX, x) << "equal keys keep the add order";
      }
    }
    spriteBatchEndFrame();
    // Without this the twelve entries would still be listed in the next round, and its quad count
    // would not be 12.
    drawListFrameEnd();
  }
}

TEST_F(DrawListTest, LayersSortBeforeBindings) {
  DrawBinding* low = colour;
  DrawBinding* high = drawBindingGet(shaderFind("sh_multiply_color"));
  // The addresses of bindings are not known in advance, so the two are swapped when needed to make
  // low sort first.
  if (high < low) std::swap(low, high);
  spriteBatchBeginFrame();
  drawListAdd(20, low, 0, 0, 1, 1, ~0u, nullptr, nullptr);
  drawListAdd(10, high, 1, 0, 1, 1, ~0u, nullptr, nullptr);
  drawListAdd(10, low, 2, 0, 1, 1, ~0u, nullptr, nullptr);
  drawListAdd(1000, low, 3, 0, 1, 1, ~0u, nullptr, nullptr);
  drawListSortAndEmit();
  const SpriteBatch& b = spriteBatchState();
  ASSERT_EQ(b.quads, 4);
  // Sorted by layer and then by binding, the adds come out as (10, low), (10, high), (20, low) and
  // (1000, low), which carry x 2, 1, 0 and 3.
  const float xs[4] = {2, 1, 0, 3};
  for (int q = 0; q < 4; ++q) EXPECT_EQ(b.mappedVertices[4 * q].x, xs[q]) << q;
  spriteBatchEndFrame();
}

TEST_F(DrawListTest, TheAddPastCapacityChangesNothing) {
  for (int32_t i = 0; i < DRAW_LIST_CAPACITY; ++i) {
    // The modulo keeps every layer within 0 to 3999, and x and the colour differ from entry to
    // entry, so an overwritten entry would change the bytes compared below.
    drawListAdd(static_cast<uint16_t>(i % 4000), colour, static_cast<float>(i), 1, 2, 3, 0xFF000000u | static_cast<uint32_t>(i),
                nullptr, nullptr);
  }
  ASSERT_EQ(drawListCount(), DRAW_LIST_CAPACITY);
  const DrawListState& s = drawListState();
  // The bytes are copied because s refers to the live state, which would change along with the
  // list.
  std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(&s), reinterpret_cast<const uint8_t*>(&s) + sizeof s);
  drawListAdd(7, colour, -1, -1, -1, -1, 0xFFFFFFFFu, nullptr, nullptr);
  EXPECT_EQ(drawListCount(), DRAW_LIST_CAPACITY);
  EXPECT_EQ(std::memcmp(before.data(), &s, sizeof s), 0) << "the 12,289th add leaves the list as it was";
  drawListFrameEnd();
}

TEST_F(DrawListTest, ProducerErrorsAreIgnored) {
  RenderStateDesc desc;
  renderStateDesc2D(&desc);
  // A missing program still yields a shader and then a binding, both non-null, so it is
  // drawListAdd that has to turn the entry away by the working flag.
  ClShader* broken = shaderCreateNamed("no_such_program", "sh_broken_for_test", &desc);
  ASSERT_TRUE(broken);
  ASSERT_EQ(broken->working, 0);
  DrawBinding* notWorking = drawBindingGet(broken);
  ASSERT_TRUE(notWorking);
  // This binding names a working shader but did not come from drawBindingGet, which is what sets
  // it apart from an accepted one.
  DrawBinding foreign{nullptr, 0, shaderFind("sh_blend_color"), 0};
  drawListAdd(1, nullptr, 0, 0, 1, 1, ~0u, nullptr, nullptr);
  drawListAdd(1, &foreign, 0, 0, 1, 1, ~0u, nullptr, nullptr);
  drawListAdd(1, notWorking, 0, 0, 1, 1, ~0u, nullptr, nullptr);
  EXPECT_EQ(drawListCount(), 0);
  // A valid add afterwards shows that the refused ones took no slot and left the list usable.
  drawListAdd(1, colour, 0, 0, 1, 1, ~0u, nullptr, nullptr);
  EXPECT_EQ(drawListCount(), 1);
  drawListFrameEnd();
}

TEST_F(DrawListTest, EntriesTheBatchRefusesAreDroppedAndTheRestEmitted) {
  spriteBatchBeginFrame();
  // Leave room for exactly four more quads (9,999 is the last usable total).
  ASSERT_TRUE(spriteBatchReserve(SPRITE_BATCH_QUADS - 5, 0, 0).masks);
  // Eleven entries compete for four places: layers 0 to 9 here, and one in a later range that
  // finds the batch already full.
  for (int i = 0; i < 10; ++i) drawListAdd(static_cast<uint16_t>(i), colour, static_cast<float>(i), 0, 1, 1, ~0u, nullptr, nullptr);
  drawListAdd(2600, colour, 99, 0, 1, 1, ~0u, nullptr, nullptr);
  drawListSortAndEmit();
  const SpriteBatch& b = spriteBatchState();
  EXPECT_EQ(b.quads, SPRITE_BATCH_QUADS - 1);
  for (int i = 0; i < 4; ++i) {
    // The reserved quads take the indices up to SPRITE_BATCH_QUADS - 6, so the first emitted quad
    // lands at SPRITE_BATCH_QUADS - 5.
    EXPECT_EQ(b.depths[SPRITE_BATCH_QUADS - 5 + i], -static_cast<float>(i)) << "the lowest layers fit";
  }
  spriteBatchEndFrame();
}

TEST_F(DrawListTest, NothingIsSortedOrClearedBeforeTheCanvasSystemStarts) {
  canvasSystemShutdown();
  // The add is still accepted while the canvas system is down; only sorting, emitting and clearing
  // stop.
  drawListAdd(5, colour, 0, 0, 1, 1, ~0u, nullptr, nullptr);
  spriteBatchBeginFrame();
  drawListSortAndEmit();
  EXPECT_EQ(spriteBatchState().quads, 0);
  drawListFrameEnd();
  EXPECT_EQ(drawListCount(), 1) << "the frame end leaves a stopped list alone";
  spriteBatchEndFrame();
  // Starting the system again empties the list, so the entry left from before does not reach a
  // later frame.
  ASSERT_EQ(canvasSystemInit(), 1);
  EXPECT_EQ(drawListCount(), 0);
}

TEST_F(DrawListTest, AFrameEndedWithoutDrawingEmitsNothingNext) {
  spriteBatchBeginFrame();
  drawListAdd(5, colour, 0, 0, 1, 1, ~0u, nullptr, nullptr);
  drawListSortAndEmit();
  spriteBatchEndFrame();
  // This has to forget the sorted order as well as the entries, or the emission below would walk
  // the old order and add a quad.
  drawListFrameEnd();
  spriteBatchBeginFrame();
  drawListEmitLayers(0x100, 0, 1799, 0); // no sort this frame: the old order must not come back
  EXPECT_EQ(spriteBatchState().quads, 0);
  spriteBatchEndFrame();
}

} // namespace
