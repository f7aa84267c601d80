// The drawing helpers against a recording of the quads they emit: size variants, exact
// and rounded sizes, atlas entries with trimmed borders, missing images, text fitted to
// its box, and the foundation's text hook.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/debug/ui_text_hook.h"
#include "tests/ui/widget_fixture.h"

namespace {

using widgettest::quads;
using widgettest::textLog;
using widgettest::WidgetTest;

// Passed both as placement, where x and y are plain canvas pixels, and as alignment, where the box
// starts at that point and extends right and down.
constexpr uint32_t kAbs = CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE;
// Used as alignment: the given point becomes the middle of the box.
constexpr uint32_t kCentre = CANVAS_X_CENTRE | CANVAS_Y_CENTRE;
// The draw calls look the canvas up by this hash, so the string must equal the name passed to
// canvasDefine.
constexpr int32_t kFull = nameHash("FULL");

class DrawHelpers : public WidgetTest {};

TEST_F(DrawHelpers, TheNearestVariantWinsAndTheEarlierOneOnATie) {
  // FULL made for art of 900 pixels with variants 720 and 1080: 180 against 180.
  ASSERT_TRUE(canvasDefine("FULL", kAbs, 0, 0, 1920, 1080, kAbs, 900, 1080, 0));
  canvasAddSizeSuffix(canvasFind(kFull), 720);
  canvasAddSizeSuffix(canvasFind(kFull), 1080);
  ClTexture* small = fakeTexture(128, 64);
  ClTexture* large = fakeTexture(192, 96);
  fakeImage("pic", {{small, 720.0f}, {large, 1080.0f}});
  // The height to match comes from the canvas, here 900. The variant chosen and its scale are then
  // read from the returned record.
  const UiImage* image = uiImageFindVariantByName("pic", canvasFind(kFull)->assetHeight);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pickedTexture, small);
  // The scale makes up for the variant's size: 900 / 720 = 1.25. The 128 x 64 texture is therefore
  // drawn as 160 x 80, and the returned rectangle runs from 10 to 170 and from 20 to 100.
  EXPECT_FLOAT_EQ(image->pickedScale, 1.25f);
  const CanvasRect r = uiDrawImage("pic", 7, 0xFF102030u, kFull, 2600, 10, 20, kAbs, kAbs, 1.0f, nullptr, nullptr);
  ASSERT_EQ(quads().size(), 1u);
  const UiQuadRecord& q = quads()[0];
  EXPECT_EQ(q.texture, small);
  EXPECT_EQ(q.layer, 2600);
  EXPECT_EQ(q.colour, 0xFF102030u);
  EXPECT_EQ(q.shaderHash, 7);
  EXPECT_EQ((std::vector<float>{q.x, q.y, q.width, q.height}), (std::vector<float>{10, 20, 160, 80}));
  EXPECT_EQ((std::vector<float>{r.left, r.right, r.top, r.bottom}), (std::vector<float>{10, 170, 20, 100}));
  // Nearer to 1080 picks the other one.
  EXPECT_EQ(uiImageFindVariantByName("pic", 1000.0f)->pickedTexture, large);
}

TEST_F(DrawHelpers, AnAbsoluteTextureAlignsRoundedButDrawsAndReportsItsExactSize) {
  struct Row {
    float width;
    float expectLeft; // centred on x = 200: aligned by the rounded width
  };
  // 101.4 tells the two apart: exactly it would give 149.3, so 149.
  const Row rows[] = {{100.4f, 150.0f}, {101.4f, 150.0f}, {98.6f, 151.0f}};
  ClTexture* t = fakeTexture(8, 8);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    quads().clear();
    CanvasRect out{};
    uiDrawTextureAbsolute(t, 1, 0xFFFFFFFFu, kFull, 2600, 200, 300, kAbs, kCentre, row.width, 50, &out);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].x, row.expectLeft);
    EXPECT_EQ(quads()[0].width, row.width);
    EXPECT_EQ(out.left, row.expectLeft);
    EXPECT_FLOAT_EQ(out.right - out.left, row.width);
  }
}

TEST_F(DrawHelpers, AtlasEntriesAlignByTheirFullSizeAndDrawTheirStoredPart) {
  // A full size of 200 x 100, of which only a part of 160 x 80 is stored, starting 20 from the
  // left and 10 from the top. The rest is trimmed border.
  fakeAtlas({{"logo_1080", 200, 100, 20, 10, 160, 80}});
  const AtlasEntryRef* logo = entry("logo_1080");
  ASSERT_TRUE(logo);
  struct Row {
    float scale;
    std::vector<float> quad; // x, y, w, h
    std::vector<float> rect; // left, right, top, bottom
  };
  // Centring uses the full size, and the border offset grows with the scale. At scale 2 the entry
  // is 400 x 200, so it starts at 100 - 200 = -100 and 100 - 100 = 0; the stored part starts 40
  // and 20 further in, at -60 and 20, and measures 320 x 160. The returned rectangle covers the
  // full entry, border included.
  const Row rows[] = {
      {1.0f, {20, 60, 160, 80}, {0, 200, 50, 150}},
      {2.0f, {-60, 20, 320, 160}, {-100, 300, 0, 200}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scale);
    quads().clear();
    const CanvasRect r = uiDrawAtlasEntry(logo, 3, 0xFFFFFFFFu, kFull, 2700, 100, 100, kAbs, kCentre, row.scale, nullptr);
    ASSERT_EQ(quads().size(), 1u);
    const UiQuadRecord& q = quads()[0];
    EXPECT_EQ((std::vector<float>{q.x, q.y, q.width, q.height}), row.quad);
    EXPECT_EQ((std::vector<float>{r.left, r.right, r.top, r.bottom}), row.rect);
    EXPECT_EQ((std::vector<float>{q.uvMin[0], q.uvMin[1], q.uvMax[0], q.uvMax[1]}),
              (std::vector<float>{0.125f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(q.texture, logo->page);
  }
  // The sized entry stretches the whole entry; the untextured quad has no texture.
  quads().clear();
  // Here the trimmed border is ignored: the stored part fills the whole 50 x 30, where keeping the
  // border would leave it 40 x 24. Mind the argument order, since this helper takes the size
  // before the two flag words and uiDrawImageSized takes it after them.
  uiDrawAtlasEntrySized(widgettest::kAtlas, nameHash("logo_1080"), 3, 0xFF0000FFu, kFull, 2700, 5, 6, 50, 30, kAbs, kAbs,
                        nullptr);
  // A null name asks for a plain coloured quad with texture coordinates up to 1. That differs from
  // a name that is not found, which draws nothing.
  uiDrawImageSized(nullptr, 4, 0x80FFFFFFu, kFull, 2701, 7, 8, kAbs, kAbs, 40, 20, nullptr);
  ASSERT_EQ(quads().size(), 2u);
  EXPECT_EQ((std::vector<float>{quads()[0].x, quads()[0].y, quads()[0].width, quads()[0].height}),
            (std::vector<float>{5, 6, 50, 30}));
  EXPECT_EQ(quads()[0].uvMax[0], 0.5f);
  EXPECT_EQ(quads()[1].texture, nullptr);
  EXPECT_EQ((std::vector<float>{quads()[1].x, quads()[1].y, quads()[1].width, quads()[1].height}),
            (std::vector<float>{7, 8, 40, 20}));
  EXPECT_EQ(quads()[1].uvMax[1], 1.0f);
}

TEST_F(DrawHelpers, MissingImagesCanvasesAndEntriesDrawNothingAndLeaveTheRectangle) {
  fakeAtlas({{"logo_1080", 200, 100, 0, 0, 200, 100}});
  ClTexture* t = fakeTexture(10, 10);
  // An image that exists but has no variant to pick, a different case from a name that is not
  // known at all.
  fakeImage("novariants", {});
  const CanvasRect keep{1, 2, 3, 4};
  // One rectangle goes through all the calls that take it. Its four values differ, so a write to
  // any side, even a reset to zero, makes the check fail.
  CanvasRect out = keep;
  auto same = [&](const CanvasRect& r) { return r.left == 1 && r.right == 2 && r.top == 3 && r.bottom == 4; };
  uiDrawImage("missing", 1, 0, kFull, 1, 0, 0, kAbs, kAbs, 1, &out, nullptr);
  EXPECT_TRUE(same(out));
  uiDrawImage("novariants", 1, 0, kFull, 1, 0, 0, kAbs, kAbs, 1, &out, nullptr);
  uiMeasureImage(&out, "missing", 0, kFull, 0, kAbs, kAbs, 1);
  uiDrawImageSized("missing", 1, 0, kFull, 1, 0, 0, kAbs, kAbs, 5, 5, &out);
  uiDrawAtlasImage(widgettest::kAtlas, nameHash("nope"), 1, 0, kFull, 1, 0, 0, kAbs, kAbs, 1, &out);
  // The entry name exists, but in another atlas, so it is the atlas lookup that has to fail here.
  uiDrawAtlasEntrySized(nameHash("NoAtlas"), nameHash("logo_1080"), 1, 0, kFull, 1, 0, 0, 5, 5, kAbs, kAbs, &out);
  uiDrawTexture(t, 1, 0, nameHash("NoCanvas"), 1, 0, 0, kAbs, kAbs, 5, 5, &out);
  // Texture and canvas are both valid, so the layer alone stops this draw.
  uiDrawTexture(t, 1, 0, kFull, -1, 0, 0, kAbs, kAbs, 5, 5, nullptr); // a layer outside 0..65535
  EXPECT_TRUE(same(out));
  EXPECT_TRUE(quads().empty());
}

TEST_F(DrawHelpers, ShrinkToFitLaysOutOncePerSmallerSizeAndStopsAtTheSmallest) {
  const std::u16string text(20, u'x'); // 10 x size wide, size high
  struct Row {
    const char* what;
    bool shrink;
    float maxWidth, maxHeight;
    std::vector<int32_t> sizes; // the layouts made, in order
  };
  // The text is 240 wide at size 24 and 100 at size 10. A width equal to the limit fits, so the
  // second row ends at 10, where size 12 would still need 120. In the third row even 100 is too
  // wide for 50, and the text is drawn at 10 all the same. In the fourth, height decides: 16 is
  // over 15 and 12 is not. A maximum height of 0 turns fitting off altogether, whatever the width.
  const Row rows[] = {
      {"fits at once", true, 1000, 100, {24}},
      {"fits at 10", true, 100, 100, {24, 20, 16, 12, 10}},
      {"never fits: stops at the smallest", true, 50, 100, {24, 20, 16, 12, 10}},
      {"too tall", true, 1000, 15, {24, 20, 16, 12}},
      {"no fitting without the flag", false, 50, 100, {24}},
      {"no fitting without a height", true, 50, 0, {24}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    textLog().created.clear();
    textLog().drawn.clear();
    const float shadow[2] = {2, 3};
    uiDrawText(UiFontRef{kFull, 9, widgettest::kFamily}, 2800, 24, kAbs, 10, 20, kAbs, row.shrink, row.maxWidth,
               row.maxHeight, 2, 0xFF00FF00u, text.c_str(), nullptr, 77, shadow, 0x80000000u);
    std::vector<int32_t> sizes;
    for (const widgettest::FakeLayout& l : textLog().created) sizes.push_back(l.size);
    EXPECT_EQ(sizes, row.sizes);
    // However many layouts were tried, only the last is drawn; the others just served to measure.
    ASSERT_EQ(textLog().drawn.size(), 1u);
    const widgettest::TextDraw& d = textLog().drawn[0];
    EXPECT_EQ(d.size, row.sizes.back());
    EXPECT_EQ(d.args.layer, 2800);
    EXPECT_EQ(d.args.lineAlign, 2);
    EXPECT_EQ(d.args.fillTextureHash, 77);
    EXPECT_EQ(d.args.shadowColour, 0x80000000u);
    EXPECT_EQ(d.args.shadowOffset[1], 3.0f);
  }
  // Measuring steps down on height only.
  textLog().created.clear();
  CanvasRect out{};
  // The width limit of 10 is far too small at any size, yet the steps end at 12, the first height
  // within 15. The result is 10 x 12 = 120 wide and 12 high, starting at (10, 20).
  uiMeasureText(&out, UiTextRequest{24, kAbs, 10, 20, kAbs, 10, 15, text.c_str()}, UiFontRef{kFull, 0, widgettest::kFamily});
  std::vector<int32_t> sizes;
  for (const widgettest::FakeLayout& l : textLog().created) sizes.push_back(l.size);
  EXPECT_EQ(sizes, (std::vector<int32_t>{24, 20, 16, 12}));
  EXPECT_EQ((std::vector<float>{out.left, out.right, out.top, out.bottom}), (std::vector<float>{10, 130, 20, 32}));
}

TEST_F(DrawHelpers, NullEmptyOrFontlessTextDrawsAndMeasuresNothing) {
  // Preset with distinct values so that a write by any of the calls below would show.
  CanvasRect out{1, 2, 3, 4};
  uiDrawText(UiFontRef{kFull, 0, widgettest::kFamily}, 1, 24, kAbs, 0, 0, kAbs, true, 0, 0, 1, 0, nullptr, &out, 0,
             nullptr, 0);
  uiDrawText(UiFontRef{kFull, 0, widgettest::kFamily}, 1, 24, kAbs, 0, 0, kAbs, true, 0, 0, 1, 0, u"", &out, 0, nullptr, 0);
  uiDrawText(UiFontRef{kFull, 0, nameHash("NoFamily")}, 1, 24, kAbs, 0, 0, kAbs, true, 0, 0, 1, 0, u"a", &out, 0, nullptr,
             0);
  uiMeasureText(&out, UiTextRequest{24, kAbs, 0, 0, kAbs, 0, 0, nullptr}, UiFontRef{kFull, 0, widgettest::kFamily});
  EXPECT_EQ(out.left, 1);
  EXPECT_EQ(out.bottom, 4);
  // No layout was even created, so these inputs are turned away before any text work starts.
  EXPECT_TRUE(textLog().created.empty());
  EXPECT_TRUE(textLog().drawn.empty());
}

TEST_F(DrawHelpers, TheFoundationTextHookReachesUiDrawTextWithItsArgumentsMapped) {
  UiTextCall call{};
  call.context = UiTextContext{kFull, 5, widgettest::kFamily};
  // Several fields carry something other than their names suggest. The checks below show drawKey
  // arriving as the layer, option as the line alignment, clipCount as the fill texture hash and
  // argb as the shadow colour, while clips points at the rectangle that receives the result.
  call.drawKey = 3100;
  call.size = 16;
  // Placement from the far side makes x a distance from the right edge: 1920 - 40 = 1880. The far
  // alignment in flags2 puts the text's right end there, and with a width of 4 x 8 = 32 it starts
  // at 1848.
  call.alignFlags = CANVAS_X_FAR | CANVAS_Y_ABSOLUTE; // placement
  call.x = 40;
  call.y = 30;
  call.flags2 = CANVAS_X_FAR | CANVAS_Y_ABSOLUTE; // alignment
  call.option = 4;
  const uint32_t colour = 0xFFFF8000u;
  // The colour is passed by address and read during the call, so the variable has to outlive it.
  call.passThrough = const_cast<uint32_t*>(&colour);
  call.text = u"abcd";
  CanvasRect out{};
  call.clips = &out;
  call.clipCount = 11;
  call.scale[0] = 1;
  call.scale[1] = 2;
  call.argb = 0xFF000000u;
  uiDrawTextThroughHook(call);
  ASSERT_EQ(textLog().drawn.size(), 1u);
  const widgettest::TextDraw& d = textLog().drawn[0];
  EXPECT_EQ(d.args.layer, 3100);
  EXPECT_EQ(d.size, 16);
  EXPECT_EQ(d.args.colour, colour);
  EXPECT_EQ(d.args.lineAlign, 4);
  EXPECT_EQ(d.args.fillTextureHash, 11);
  EXPECT_EQ(d.args.shadowColour, 0xFF000000u);
  // 4 glyphs of 8 pixels at 40 from the right edge, right-aligned: 1840 .. 1880.
  EXPECT_EQ(out.left, 1920 - 40 - 32);
  EXPECT_EQ(out.right, 1920 - 40);
  // The same call again with only the colour pointer removed, so the changed colour can come from
  // nothing else.
  call.passThrough = nullptr;
  uiDrawTextThroughHook(call);
  EXPECT_EQ(textLog().drawn.back().args.colour, 0xFFFFFFFFu) << "no colour: opaque white";
}

} // namespace
