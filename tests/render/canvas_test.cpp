// Canvases without a device: placement by flags and rounding, the four start-up canvases,
// the back-buffer "FULL" before them, the fifth name, unknown names from layout data, and
// the canvas stack with its full-stack pushes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/text/name_hash.h"
#include "render/canvas.h"
#include "render/draw_list_internal.h"
#include "render/render_gfx.h"
#include "tests/foundation/memory_environment.h"

namespace {

// Canvases, the rectangle stack and the back-buffer size are global. The size is set before
// canvasSystemInit because the first "FULL" canvas takes its rectangle from it; an empty device
// set is enough, as nothing is drawn.
class CanvasTest : public ::testing::Test {
protected:
  void SetUp() override {
    renderGfxSet(GfxDeviceSet{}, 1280.0f, 720.0f);
    ASSERT_EQ(canvasSystemInit(), 1);
  }
  // The loop tests both counters because pops use up the dropped pushes first and leave the depth
  // unchanged while they do. The size goes back to 0 last, after the canvases are gone.
  void TearDown() override {
    while (uiCanvasDepth() > 0 || uiCanvasDropped() > 0) uiCanvasPop();
    canvasSystemShutdown();
    renderGfxSet(GfxDeviceSet{}, 0.0f, 0.0f);
  }
};

// The order is left, right, top, bottom, not left, top, right, bottom.
constexpr CanvasRect kFull{0, 1920, 0, 1080};

// Placement picks the edge or centre that x and y are measured from, and align shifts the item by
// its own size. 0x09 is left and top, 0x12 the centre, 0x24 right and bottom. Centred: 1920 / 2 -
// 100 / 2 = 910. From the far edges: 1920 - 10 - 100 = 1810.
struct AlignRow {
  const char* name;
  CanvasRect rect;
  float x, y, w, h;
  uint32_t placement, align;
  CanvasPoint expected;
};

class CanvasAlign : public ::testing::TestWithParam<AlignRow> {};

TEST_P(CanvasAlign, PlacesByFlagsRoundsThenAddsTheOrigin) {
  const AlignRow& r = GetParam();
  // Rounding is floor(v + 0.5) on the offset inside the rectangle, with the origin added
  // afterwards: 10.5 becomes 11 and then 111, and -1.5 becomes -1, not -2.
  const CanvasPoint p = canvasAlign(r.rect, r.x, r.y, r.w, r.h, r.placement, r.align);
  EXPECT_EQ(p.x, r.expected.x);
  EXPECT_EQ(p.y, r.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Render, CanvasAlign,
    ::testing::Values(
        AlignRow{"CentredInFull", kFull, 0, 0, 100, 50, 0x12, 0x12, {910, 515}},
        AlignRow{"HalvesRoundUpBeforeTheOrigin", {100, 500, 200, 400}, 10.5f, -0.5f, 0, 0, 0x09, 0x09, {111, 200}},
        AlignRow{"RoundingOfNegativeHalves", kFull, -1.5f, -2.5f, 0, 0, 0x09, 0x09, {-1, -2}},
        AlignRow{"FromTheFarEdges", kFull, 10, 20, 100, 50, 0x24, 0x24, {1810, 1010}},
        AlignRow{"FromTheCentreWithoutShift", kFull, 5, -5, 100, 50, 0x12, 0x09, {965, 535}},
        AlignRow{"NoPlacementFlagKeepsTheValue", kFull, 33, 44, 10, 10, 0, 0, {33, 44}},
        AlignRow{"AbsoluteAlignmentBeatsTheShift", kFull, 100, 100, 40, 40, 0x09, 0x3F, {100, 100}},
        AlignRow{"FarShiftBeatsCentreShift", kFull, 100, 100, 40, 20, 0x09, 0x36, {60, 80}},
        AlignRow{"FirstPlacementFlagWins", kFull, 100, 100, 0, 0, 0x07, 0, {100, 100}},
        AlignRow{"FarBeatsCentre", kFull, 100, 100, 0, 0, 0x36, 0, {1820, 980}},
        AlignRow{"InsideAnOffsetRect", {39, 359, 10, 234}, 0, 0, 20, 10, 0x12, 0x12, {39 + 150, 10 + 107}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(CanvasTest, FullIsTheBackBufferUntilTheStartUpDefinitions) {
  const Canvas* full = canvasCurrent();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->nameHash, nameHash("FULL"));
  EXPECT_EQ(canvasCurrentNameHash(), nameHash("FULL"));
  EXPECT_EQ(full->rect.right, 1280.0f);
  EXPECT_EQ(full->rect.bottom, 720.0f);
  // The scale is the buffer's height over the 1080 design height, about 0.667; the width plays no
  // part.
  EXPECT_FLOAT_EQ(full->scale, 720.0f / 1080.0f);
  EXPECT_EQ(full->assetHeight, 720.0f);
  EXPECT_STREQ(full->suffix, "_720");
  EXPECT_EQ(full->sizeVariants.count, 0);
  EXPECT_TRUE(full->sizeVariants.initialised) << "an allocated, empty variant list";
}

struct CanvasRow {
  const char* name;
  CanvasRect rect;
  const char* suffix;
  // When it is not 0, the one size variant has this height and the suffix "_" plus the height.
  // ZVWide has a suffix of its own but no variant.
  int32_t variant; // 0: none
};

TEST_F(CanvasTest, TheFourStartUpCanvasesHoldTheirRectanglesSuffixesAndVariants) {
  canvasDefineStartupCanvases();
  const CanvasRow rows[] = {
      {"FULL", {0, 1920, 0, 1080}, "_1080", 1080},
      {"16BY9", {0, 1920, 0, 1080}, "_1080", 1080},
      {"ZVWide", {0, 398, 0, 224}, "_224", 0},
      {"ZV", {0, 320, 0, 224}, "_224", 224},
  };
  for (const CanvasRow& r : rows) {
    SCOPED_TRACE(r.name);
    const Canvas* c = canvasFind(nameHash(r.name));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nameHash, nameHash(r.name));
    EXPECT_EQ(c->rect.left, r.rect.left);
    EXPECT_EQ(c->rect.right, r.rect.right);
    EXPECT_EQ(c->rect.top, r.rect.top);
    EXPECT_EQ(c->rect.bottom, r.rect.bottom);
    EXPECT_STREQ(c->suffix, r.suffix);
    EXPECT_EQ(c->scale, 1.0f);
    EXPECT_EQ(c->assetScale, 1.0f);
    EXPECT_EQ(c->assetToDesign, 1.0f);
    ASSERT_EQ(c->sizeVariants.count, r.variant ? 1 : 0);
    if (r.variant) {
      EXPECT_EQ(c->sizeVariants.data[0].height, r.variant);
      char expected[16];
      std::snprintf(expected, sizeof expected, "_%d", r.variant);
      EXPECT_STREQ(c->sizeVariants.data[0].suffix, expected);
    }
  }
  // The current canvas is still "FULL", but now with its design rectangle instead of the back
  // buffer's.
  EXPECT_EQ(canvasCurrent(), canvasFind(nameHash("FULL")));
  // Defining again keeps one variant list per canvas (the old one is freed, not added to).
  canvasDefineStartupCanvases();
  EXPECT_EQ(canvasFind(nameHash("FULL"))->sizeVariants.count, 1);
}

TEST_F(CanvasTest, ScalesComeFromTheVisibleAssetAndDesignHeights) {
  // The last three arguments are the asset, design and visible heights. Scale is visible / design
  // = 672 / 224 = 3, assetScale is visible / asset = 672 / 448 = 1.5, and assetToDesign is 448 /
  // 224 = 2. The suffix follows the asset height.
  const Canvas* c = canvasDefine("ZV", 0x09, 0, 0, 320.4f, 223.6f, 0x09, 448, 224, 672);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->rect.right, 320.0f) << "floor(width + 0.5)";
  EXPECT_EQ(c->rect.bottom, 224.0f);
  EXPECT_EQ(c->scale, 3.0f);
  EXPECT_EQ(c->assetScale, 1.5f);
  EXPECT_EQ(c->assetToDesign, 2.0f);
  EXPECT_STREQ(c->suffix, "_448");
}

TEST_F(CanvasTest, AFifthNameHasNoCanvasAndTheFourStay) {
  canvasDefineStartupCanvases();
  const Canvas* zv = canvasFind(nameHash("ZV"));
  // There is room for four names and the start-up set uses them all, so a new name yields null and
  // callers must expect that. canvasAddSizeSuffix accepts the null and returns 0, so the calls can
  // be chained.
  EXPECT_EQ(canvasGet("EXTRA"), nullptr);
  EXPECT_EQ(canvasDefine("EXTRA", 0x09, 0, 0, 10, 10, 0x09, 10, 10, 0), nullptr);
  EXPECT_EQ(canvasAddSizeSuffix(nullptr, 10), 0);
  EXPECT_EQ(canvasGet("ZV"), zv) << "known names are still found";
  EXPECT_EQ(canvasGet("zv"), zv) << "names compare by nameHash";
  EXPECT_EQ(canvasGet(""), nullptr);
  EXPECT_EQ(canvasGet(nullptr), nullptr);
}

TEST_F(CanvasTest, AnUnknownCanvasPlacesNothingAndLeavesTheOutput) {
  canvasDefineStartupCanvases();
  // Marker values that no placement here would give, so an output written despite the failure
  // would show.
  CanvasPoint p{-7, -9};
  EXPECT_EQ(canvasAlignByName(&p, nameHash("NoSuchCanvas"), 1, 2, 3, 4, 0x09, 0x09), 0);
  EXPECT_EQ(p.x, -7.0f);
  EXPECT_EQ(p.y, -9.0f);
  EXPECT_EQ(canvasAlignByName(&p, 0, 1, 2, 3, 4, 0x09, 0x09), 0);
  ASSERT_EQ(canvasAlignByName(&p, nameHash("ZVWide"), 0, 0, 100, 50, 0x12, 0x12), 1);
  // Centred in 398 x 224: (398 - 100) / 2 = 149 and (224 - 50) / 2 = 87.
  EXPECT_EQ(p.x, 149.0f);
  EXPECT_EQ(p.y, 87.0f);
}

TEST_F(CanvasTest, APushedRectangleOverridesEveryCanvasUntilPopped) {
  canvasDefineStartupCanvases();
  // The rectangle is 200 x 100 with its origin at (100, 50), so a centred 20 x 10 item lands at
  // 100 + 90 = 190 and 50 + 45 = 95.
  uiCanvasPush(CanvasRect{100, 300, 50, 150});
  CanvasPoint p{};
  ASSERT_EQ(canvasAlignByName(&p, nameHash("FULL"), 0, 0, 20, 10, 0x12, 0x12), 1);
  EXPECT_EQ(p.x, 190.0f);
  EXPECT_EQ(p.y, 95.0f);
  ASSERT_EQ(canvasAlignByName(&p, nameHash("NoSuchCanvas"), 0, 0, 20, 10, 0x12, 0x12), 1) << "the name is not looked at";
  EXPECT_EQ(p.x, 190.0f);
  // A canvas defined while the stack holds a rectangle is placed inside it.
  const Canvas* inner = canvasDefine("ZV", 0x09, 5, 6, 10, 10, 0x09, 224, 224, 0);
  ASSERT_TRUE(inner);
  // The canvas's own offset is added to the pushed origin: 100 + 5 and 50 + 6.
  EXPECT_EQ(inner->rect.left, 105.0f);
  EXPECT_EQ(inner->rect.top, 56.0f);
  uiCanvasPop();
  ASSERT_EQ(canvasAlignByName(&p, nameHash("FULL"), 0, 0, 20, 10, 0x12, 0x12), 1);
  EXPECT_EQ(p.x, 950.0f);
  EXPECT_EQ(p.y, 535.0f);
}

TEST_F(CanvasTest, AnEmptyPopLeavesDepthZero) {
  uiCanvasPop();
  EXPECT_EQ(uiCanvasDepth(), 0);
  EXPECT_EQ(uiCanvasTop(), nullptr);
  uiCanvasPush(CanvasRect{1, 2, 3, 4});
  EXPECT_EQ(uiCanvasDepth(), 1);
  uiCanvasPop();
  // This pop finds the stack empty. The depth must stay at 0, since a negative one would misplace
  // the next push.
  uiCanvasPop();
  EXPECT_EQ(uiCanvasDepth(), 0);
}

TEST_F(CanvasTest, PushesOnTheFullStackArePoppedWithoutUncoveringAnything) {
  // One push more than fits. Each rectangle's left edge is its index, so the top shows which push
  // it came from.
  for (int32_t i = 0; i < CANVAS_STACK_DEPTH + 1; ++i) {
    uiCanvasPush(CanvasRect{static_cast<float>(i), static_cast<float>(i + 10), 0, 10});
  }
  EXPECT_EQ(uiCanvasDepth(), CANVAS_STACK_DEPTH);
  EXPECT_EQ(uiCanvasDropped(), 1);
  EXPECT_EQ(uiCanvasTop()->left, 255.0f) << "the 257th push was dropped";
  // Dropped pushes are the newest, so their pops come first and only lower the dropped count.
  // Without that count, this pop would remove rectangle 255 while the code that pushed it still
  // relied on it.
  uiCanvasPop();
  EXPECT_EQ(uiCanvasDepth(), CANVAS_STACK_DEPTH) << "its pop removes nothing";
  EXPECT_EQ(uiCanvasTop()->left, 255.0f);
  for (int32_t i = CANVAS_STACK_DEPTH - 1; i >= 0; --i) {
    ASSERT_TRUE(uiCanvasTop());
    EXPECT_EQ(uiCanvasTop()->left, static_cast<float>(i)) << "last pushed, first uncovered";
    uiCanvasPop();
  }
  EXPECT_EQ(uiCanvasDepth(), 0);
  EXPECT_EQ(uiCanvasDropped(), 0);
}

TEST_F(CanvasTest, InitEmptiesTheDrawListAndShutdownStopsEverything) {
  // Stands for draws left over from an earlier run, which the next start has to clear.
  drawListState().count = 17;
  ASSERT_EQ(canvasSystemInit(), 1) << "a second start begins afresh";
  EXPECT_EQ(drawListCount(), 0);
  canvasDefineStartupCanvases();
  uiCanvasPush(CanvasRect{0, 1, 0, 1});
  canvasSystemShutdown();
  EXPECT_EQ(canvasSystemStarted(), 0);
  EXPECT_EQ(canvasCurrent(), nullptr);
  // Shutdown also discards rectangles that were never popped, so the pushed one does not survive
  // into the next start.
  EXPECT_EQ(uiCanvasDepth(), 0);
  EXPECT_EQ(canvasGet("FULL"), nullptr);
  CanvasPoint p{};
  EXPECT_EQ(canvasAlignByName(&p, nameHash("FULL"), 0, 0, 1, 1, 0x09, 0x09), 0);
  canvasSystemShutdown(); // twice is harmless
  // Shutdown is not final: a new start gives "FULL" again without the start-up definitions.
  ASSERT_EQ(canvasSystemInit(), 1);
  EXPECT_TRUE(canvasFind(nameHash("FULL")));
}

} // namespace
