// Glyph emission on llvmpipe: the quads a layout adds to the draw list (colour codes,
// shadows, kerning inside tokens, the fallback character, line alignment, placement,
// fill textures, missing pages and the null inputs) with a font made by hand; and the
// sample DejaVu family drawn at 1:1 into a target, read back and compared with FreeType's
// own rendering of the same text at the same pen positions.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/containers/hash_map.h"
#include "foundation/text/name_hash.h"
#include "render/draw_list_internal.h"
#include "render/font.h"
#include "render/text_layout.h"
#include "tests/render/target_fixture.h"
#include "tests/render/text_font_fixture.h"

using namespace targettest;

namespace {

// Lays out short texts, draws them into the global draw list and checks the quads that come out;
// the later tests go on to pixels. The draw helper empties the list, makes a layout and copies the
// quads back as values, so most tests read positions, colours, layers and bindings without
// rendering a frame. The picture fixture adds a loaded font, sorts and emits the list, draws it
// into a target and reads the pixels back. The draw list, the colour code switch and the fill
// lookup outlive a single draw, so set-up and tear-down put them into a known state around each
// test.
const int32_t kShader = nameHash("sh_blend_tex_mult_color");
// Inside the 2500-2699 range that drawFrame draws, with room for the shadow at 2599.
constexpr uint16_t kLayer = 2600;
constexpr uint32_t kAbsolute = CANVAS_X_ABSOLUTE | CANVAS_Y_ABSOLUTE;

// A copy of one draw list entry with its layer, which the list keeps in a parallel array. Being a
// copy, it can still be compared after a later draw has reset the list.
struct Quad {
  uint16_t layer;
  DrawQuad q;
};

class TextDrawTest : public TargetTest {
protected:
  void SetUp() override {
    TargetTest::SetUp();
    // A fatal assertion returns from the function it stands in and no further, so a failed base
    // set-up would otherwise run on into the canvas and texture calls.
    if (HasFatalFailure()) return;
    canvasDefineStartupCanvases();
    full = canvasGet("FULL");
    ASSERT_TRUE(full);
    page = texture(texturetest::pattern(16, 16, true));
    // Glyphs on a page without a texture advance but add no quad, so the hand font needs this
    // texture before a test can count quads.
    hand.font.pages[0] = page;
    drawListReset();
  }
  void TearDown() override {
    // Layouts are made from the hand font, which is a member, so they are destroyed here while it
    // still exists.
    for (TextLayout* l : layouts) textLayoutDestroy(l);
    layouts.clear();
    // The switch and the lookup below are not part of the fixture. Resetting them here also covers
    // a test that a fatal assertion ended before its own clean-up.
    textColourCodesSet(1);
    textLayoutSetFillLookup(nullptr);
    TargetTest::TearDown();
  }

  // The check is an EXPECT because a fatal assertion can't be used in a function that returns a
  // value. A null layout is still returned, but is kept out of the list that TearDown walks.
  TextLayout* layout(const char16_t* text, float maxWidth = 0.0f) {
    TextLayout* l = textLayoutCreate(&hand.font, text, maxWidth);
    EXPECT_TRUE(l);
    if (l) layouts.push_back(l);
    return l;
  }

  // Draws text at (x, y) from FULL's top-left and returns the quads it added.
  std::vector<Quad> draw(const char16_t* text, uint32_t argb = 0xFFFFFFFFu, const float* shadow = nullptr,
                         uint32_t shadowArgb = 0, int32_t lineAlign = TEXT_ALIGN_LEFT, uint16_t layer = kLayer) {
    // Without the reset the copy below would also hold the quads of earlier draws, and the count
    // would not match the call's return value.
    drawListReset();
    const uint32_t colour = argb;
    const int32_t n = textLayoutDraw(layout(text), kShader, 0, full, layer, kAbsolute, 0.0f, 0.0f, kAbsolute, lineAlign,
                                     &colour, nullptr, shadow, shadowArgb);
    std::vector<Quad> out = added();
    // The return value counts shadow quads as well: "ab" with a shadow returns 4.
    EXPECT_EQ(n, static_cast<int32_t>(out.size()));
    return out;
  }
  // Reads the list before it is sorted, so quads come in the order they were added: glyph by glyph
  // along the text, each glyph followed by its shadow if it has one.
  static std::vector<Quad> added() {
    const DrawListState& s = drawListState();
    std::vector<Quad> out;
    for (int32_t i = 0; i < s.count; ++i) out.push_back(Quad{s.layers[i], s.quads[i]});
    return out;
  }
  // The character a quad of the hand font shows (its u0 encodes it).
  static uint32_t codeOf(const Quad& q) { return static_cast<uint32_t>(std::lround(q.q.uMin * 1000.0f)); }

  texttest::HandFont hand;
  Canvas* full = nullptr;
  ClTexture* page = nullptr;
  std::vector<TextLayout*> layouts;
};

// A code replaces the red, green and blue of the base and leaves its alpha: 0x80FFFFFF under
// FF0000 becomes 0x80FF0000. The x code goes back to the whole base colour.
TEST_F(TextDrawTest, ColourCodesColourTheirWordsWithTheBaseAlpha) {
  const std::vector<Quad> quads = draw(u"##CFF0000##ab##Cx##cd", 0x80FFFFFFu);
  ASSERT_EQ(quads.size(), 4u);
  const uint32_t colours[4] = {0x80FF0000u, 0x80FF0000u, 0x80FFFFFFu, 0x80FFFFFFu};
  const uint32_t codes[4] = {'a', 'b', 'c', 'd'};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(quads[i].q.colour, colours[i]);
    EXPECT_EQ(codeOf(quads[i]), codes[i]);
    EXPECT_EQ(quads[i].layer, kLayer);
    // The glyph's own offset of 1 plus 10 per character before it, giving 1, 11, 21 and 31. If a
    // code moved the pen, 'a' would not start at 1.
    EXPECT_EQ(quads[i].q.x, 1.0f + 10.0f * static_cast<float>(i)) << "a code takes no room";
    EXPECT_EQ(quads[i].q.y, 3.0f);
    EXPECT_EQ(quads[i].q.width, 8.0f);
    EXPECT_EQ(quads[i].q.height, 12.0f);
    EXPECT_EQ(quads[i].q.vMin, 0.25f);
    EXPECT_EQ(quads[i].q.vMax, 0.5f);
  }
  // A colour lasts past the line's end; the next draw starts from the base again.
  const std::vector<Quad> twoLines = draw(u"##C00FF00##a\nb", 0xFF102030u);
  ASSERT_EQ(twoLines.size(), 2u);
  EXPECT_EQ(twoLines[0].q.colour, 0xFF00FF00u);
  EXPECT_EQ(twoLines[1].q.colour, 0xFF00FF00u);
  // The first line held a word, so it is 20 high and the second line's quad starts at 3 + 20 = 23.
  EXPECT_EQ(twoLines[1].q.y, 3.0f + texttest::kLineHeight);
  const std::vector<Quad> again = draw(u"a", 0xFF102030u);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].q.colour, 0xFF102030u);
  // With the codes off they are drawn as written.
  textColourCodesSet(0);
  // Two hashes, C, six digits, two hashes and the 'a' make 12 characters, and the hand font has a
  // visible glyph for each of them.
  EXPECT_EQ(draw(u"##C00FF00##a").size(), 12u);
}

// Checks the quads in pairs, glyph first and shadow after it. Apart from position, colour and
// layer, the two must agree in size, texture corners and binding.
TEST_F(TextDrawTest, AShadowIsTheSameGlyphOneLayerLowerMovedByTheOffset) {
  const float offset[2] = {2.0f, 2.0f};
  const std::vector<Quad> quads = draw(u"##CFF0000##ab", 0x80FFFFFFu, offset, 0x40000000u);
  ASSERT_EQ(quads.size(), 4u);
  // Steps by two because the four quads are glyph, shadow, glyph, shadow.
  for (size_t i = 0; i < 4; i += 2) {
    const Quad& glyph = quads[i];
    const Quad& shadow = quads[i + 1];
    EXPECT_EQ(glyph.layer, kLayer);
    EXPECT_EQ(glyph.q.colour, 0x80FF0000u);
    EXPECT_EQ(shadow.layer, kLayer - 1);
    EXPECT_EQ(shadow.q.colour, 0x40000000u) << "the shadow keeps its colour under a colour code";
    EXPECT_EQ(shadow.q.x, glyph.q.x + 2.0f);
    EXPECT_EQ(shadow.q.y, glyph.q.y + 2.0f);
    EXPECT_EQ(shadow.q.width, glyph.q.width);
    EXPECT_EQ(shadow.q.height, glyph.q.height);
    EXPECT_EQ(shadow.q.uMin, glyph.q.uMin);
    EXPECT_EQ(shadow.q.vMax, glyph.q.vMax);
    EXPECT_EQ(shadow.q.binding, glyph.q.binding);
  }
  // An offset of zero on both axes counts as no shadow, even with a visible shadow colour: two
  // quads, not four.
  const float none[2] = {0.0f, 0.0f};
  EXPECT_EQ(draw(u"ab", 0xFFFFFFFFu, none, 0x40000000u).size(), 2u);
  // One axis away from zero is enough for a shadow, and the offset may be negative.
  const float sideways[2] = {-3.0f, 0.0f};
  const std::vector<Quad> left = draw(u"a", 0xFFFFFFFFu, sideways, 0x40000000u);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1].q.x, left[0].q.x - 3.0f);
  // Kept as it always was: the shadow of layer 0 wraps to 65535 and is never drawn.
  const std::vector<Quad> bottom = draw(u"a", 0xFFFFFFFFu, offset, 0x40000000u, TEXT_ALIGN_LEFT, 0);
  ASSERT_EQ(bottom.size(), 2u);
  EXPECT_EQ(bottom[1].layer, 65535);
}

// Drawing restarts kerning at each token, while measuring carries the previous character across a
// colour code. "A##Cx##V" therefore draws its V at 11, as if unkerned, although the layout
// measures the pair as kerned.
TEST_F(TextDrawTest, DrawingKernsOnlyInsideAToken) {
  const std::vector<Quad> inside = draw(u"AV");
  ASSERT_EQ(inside.size(), 2u);
  // 10 for the A, -2 for the pair and 1 for the glyph's offset put the V at 9 instead of 11.
  EXPECT_EQ(inside[1].q.x, 10.0f + texttest::kKernAV + 1.0f);
  EXPECT_EQ(inside[1].q.y, 3.0f + texttest::kKernAVy) << "the y adjustment moves the quad";
  const std::vector<Quad> across = draw(u"A##Cx##V");
  ASSERT_EQ(across.size(), 2u);
  EXPECT_EQ(across[1].q.x, 11.0f) << "a code splits the word for drawing (measuring still kerns)";
  EXPECT_EQ(across[1].q.y, 3.0f);
  const std::vector<Quad> after = draw(u"AVa");
  ASSERT_EQ(after.size(), 3u);
  // 20 - 2 + 1 = 19: the -2 stays in the pen position and does not just shift the V.
  EXPECT_EQ(after[2].q.x, 20.0f + texttest::kKernAV + 1.0f) << "the kerning moves the pen on";
}

// Covers three outcomes for a character the font lacks: the fallback glyph is drawn, a no-break
// space acts as the space, and with no usable fallback nothing is drawn and the pen stays.
TEST_F(TextDrawTest, AMissingGlyphDrawsTheFallbackCharacter) {
  const std::vector<Quad> quads = draw(u"a\u4E00a");
  ASSERT_EQ(quads.size(), 3u);
  EXPECT_EQ(codeOf(quads[1]), static_cast<uint32_t>('?'));
  EXPECT_EQ(quads[2].q.x, 21.0f);
  // No-break space draws as the space: nothing to see, but it advances.
  const std::vector<Quad> nbsp = draw(u"a\u00A0a");
  // The hand font has no no-break space glyph, so a third quad here would mean that it had gone to
  // the '?' fallback.
  ASSERT_EQ(nbsp.size(), 2u);
  EXPECT_EQ(nbsp[1].q.x, 21.0f);
  // Without a fallback glyph the character is skipped and does not advance.
  hand.font.view.fallback = 0x2603;
  const std::vector<Quad> skipped = draw(u"a\u4E00a");
  ASSERT_EQ(skipped.size(), 2u);
  // 10 + 1: the second 'a' stands directly after the first. The layout still measures the missing
  // character as a space, so here the drawn text is narrower than the measured width.
  EXPECT_EQ(skipped[1].q.x, 11.0f);
}

TEST_F(TextDrawTest, LinesAlignInsideTheBlock) {
  // The second line's start, before the glyph's offset of 1 is added.
  struct Row {
    int32_t lineAlign;
    float secondLineX;
  };
  // Lines 60 and 25 wide (the second: "aa" and a 5-wide 'b'); the block is 60 wide.
  hand.glyph('b')->advanceX = 5.0f;
  // Centring gives (60 - 25) / 2 = 17.5, which lands on the whole pixel 18, and right alignment
  // gives 60 - 25 = 35. The last three rows are values outside the named alignments, which must
  // fall back to left.
  const Row rows[] = {{TEXT_ALIGN_LEFT, 0.0f}, {TEXT_ALIGN_CENTRE, 18.0f}, {TEXT_ALIGN_RIGHT, 35.0f},
                      {0, 0.0f},               {3, 0.0f},                  {-7, 0.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lineAlign);
    const std::vector<Quad> quads = draw(u"aaaaaa\naab", 0xFFFFFFFFu, nullptr, 0, r.lineAlign);
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_EQ(quads[0].q.x, 1.0f) << "the widest line starts at the left";
    // Six quads belong to the first line, so index 6 is the first glyph of the second.
    EXPECT_EQ(quads[6].q.x, r.secondLineX + 1.0f);
    EXPECT_EQ(quads[6].q.y, 3.0f + texttest::kLineHeight);
  }
}

// The rectangle reported back is the layout's block, not the ink: the first glyph's quad lies at
// its offset of (1, 3) inside it. Each draw returns the count of its own quads, so the later calls
// still give 6 although the list is not reset between them.
TEST_F(TextDrawTest, TheBlockIsPlacedByTheCanvasRulesAndReported) {
  TextLayout* l = layout(u"aaaaaa");
  const uint32_t white = 0xFFFFFFFFu;
  const uint32_t centred = CANVAS_X_CENTRE | CANVAS_Y_CENTRE;
  CanvasRect r{};
  drawListReset();
  EXPECT_EQ(textLayoutDraw(l, kShader, 0, full, kLayer, centred, 100.0f, 50.0f, centred, 1, &white, &r, nullptr, 0), 6);
  // 60 x 20 centred on (960 + 100, 540 + 50).
  EXPECT_EQ(r.left, 1030.0f);
  EXPECT_EQ(r.right, 1090.0f);
  EXPECT_EQ(r.top, 580.0f);
  EXPECT_EQ(r.bottom, 600.0f);
  EXPECT_EQ(added()[0].q.x, 1031.0f);
  EXPECT_EQ(added()[0].q.y, 583.0f);

  // x and y are in design units: the canvas scale multiplies them, not the block.
  Canvas scaled = *full;
  // Changed on a copy, so that the shared FULL canvas keeps its scale. The position doubles from
  // (10, 5) to (20, 10), while the right edge is 20 + 60 = 80 because the block keeps its width.
  scaled.scale = 2.0f;
  EXPECT_EQ(textLayoutDraw(l, kShader, 0, &scaled, kLayer, kAbsolute, 10.0f, 5.0f, kAbsolute, 1, &white, &r, nullptr, 0), 6);
  EXPECT_EQ(r.left, 20.0f);
  EXPECT_EQ(r.right, 80.0f);
  EXPECT_EQ(r.top, 10.0f);

  // A rectangle on the canvas stack takes the canvas's place.
  uiCanvasPush(CanvasRect{100.0f, 300.0f, 200.0f, 400.0f});
  // FULL is still passed in, but the pushed rectangle wins: 100 + 10 = 110 and 200 + 5 = 205. The
  // rectangle's fields run left, right, top, bottom.
  EXPECT_EQ(textLayoutDraw(l, kShader, 0, full, kLayer, kAbsolute, 10.0f, 5.0f, kAbsolute, 1, &white, &r, nullptr, 0), 6);
  uiCanvasPop();
  EXPECT_EQ(r.left, 110.0f);
  EXPECT_EQ(r.top, 205.0f);
}

// Separates the inputs that stop the call before placement (no layout, no canvas) from those that
// stop it after (no colour, unknown shader). Callers that want just the rectangle can rely on the
// second group still filling it in.
TEST_F(TextDrawTest, NullInputsDrawNothing) {
  TextLayout* l = layout(u"ab");
  const uint32_t white = 0xFFFFFFFFu;
  CanvasRect r{-1, -1, -1, -1};
  EXPECT_EQ(textLayoutDraw(nullptr, kShader, 0, full, kLayer, kAbsolute, 0, 0, kAbsolute, 1, &white, &r, nullptr, 0), 0);
  EXPECT_EQ(textLayoutDraw(l, kShader, 0, nullptr, kLayer, kAbsolute, 0, 0, kAbsolute, 1, &white, &r, nullptr, 0), 0);
  EXPECT_EQ(r.left, -1.0f) << "no block was placed";
  EXPECT_EQ(textLayoutDraw(l, kShader, 0, full, kLayer, kAbsolute, 0, 0, kAbsolute, 1, nullptr, &r, nullptr, 0), 0);
  EXPECT_EQ(r.right, 20.0f) << "the block is still placed without a colour";
  // Back to the marker values, or the 20 left by the call before would satisfy the next check.
  r = CanvasRect{-1, -1, -1, -1};
  EXPECT_EQ(textLayoutDraw(l, nameHash("no such shader"), 0, full, kLayer, kAbsolute, 0, 0, kAbsolute, 1, &white, &r,
                           nullptr, 0),
            0);
  EXPECT_EQ(r.right, 20.0f);
  // Nothing has reset the list since SetUp, so this covers all four calls together.
  EXPECT_EQ(drawListCount(), 0);
}

// The layout is the same with or without a page texture; what changes is whether a quad is added.
// The 'c' therefore stands at 21, leaving the gap where 'b' would be.
TEST_F(TextDrawTest, GlyphsOnAPageWithoutATextureAreNotDrawnButAdvance) {
  hand.glyph('b')->page = 1; // the font has no second page
  const std::vector<Quad> quads = draw(u"abc");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(codeOf(quads[1]), static_cast<uint32_t>('c'));
  EXPECT_EQ(quads[1].q.x, 21.0f);
  // Filling the second page is enough for the next draw to show 'b'. The binding is then chosen
  // per glyph, so one text can use several texture sets.
  ClTexture* second = texture(texturetest::pattern(8, 8, true, 3));
  hand.font.pages[1] = second;
  const std::vector<Quad> both = draw(u"abc");
  ASSERT_EQ(both.size(), 3u);
  // Fatal, because the checks below read through both bindings.
  ASSERT_TRUE(both[0].q.binding && both[1].q.binding);
  EXPECT_EQ(both[0].q.binding->set->entries[0].texture, page);
  EXPECT_EQ(both[1].q.binding->set->entries[0].texture, second);
  EXPECT_EQ(both[0].q.binding->shader, shaderFind("sh_blend_tex_mult_color"));
}

// The page is the set's first texture and the fill its second. A fill that can't be found is no
// error: the glyph is still drawn, with the page alone.
TEST_F(TextDrawTest, ARegisteredFillTextureJoinsThePageInTheSet) {
  ClTexture* fill = texture(texturetest::pattern(4, 4, true, 9));
  const int32_t fillHash = nameHash("text fill");
  ASSERT_EQ(hashMapInsert(&textureManager().map, fillHash, fill), 1);
  TextLayout* l = layout(u"a");
  const uint32_t white = 0xFFFFFFFFu;
  // One fill hash and the number of textures expected in the set: a registered name gives 2, an
  // unknown name or 0 gives 1.
  struct Row {
    int32_t hash;
    int32_t setCount;
  };
  for (const Row& r : {Row{fillHash, 2}, Row{nameHash("not registered"), 1}, Row{0, 1}}) {
    SCOPED_TRACE(r.hash);
    drawListReset();
    ASSERT_EQ(textLayoutDraw(l, kShader, r.hash, full, kLayer, kAbsolute, 0, 0, kAbsolute, 1, &white, nullptr, nullptr, 0), 1);
    const DrawBinding* b = added()[0].q.binding;
    ASSERT_TRUE(b && b->set);
    EXPECT_EQ(b->set->count, r.setCount);
    EXPECT_EQ(b->set->entries[0].texture, page);
    // The second entry is looked at when a fill is expected, since the other rows have a set of
    // one.
    if (r.setCount == 2) {
      EXPECT_EQ(b->set->entries[1].texture, fill);
    }
  }
  // The map belongs to the texture manager and not to this test, so the entry is taken out again.
  hashMapRemove(&textureManager().map, fillHash);

  // An unregistered fill asks the lookup (the UI's image variants), with the canvas.
  static ClTexture* variant = nullptr;
  // Static, because a lambda without captures can still use such variables, and a capturing one
  // would not convert to a plain function pointer.
  static const Canvas* askedWith = nullptr;
  // Assigned on each run rather than in the initialiser, which runs once per process and would
  // keep the first run's texture if the test were repeated.
  variant = fill;
  textLayoutSetFillLookup([](int32_t hash, const Canvas* canvas) -> ClTexture* {
    askedWith = canvas;
    // Null for any other name, which the IM-Other draw below uses to show that a lookup without an
    // answer leaves the page alone in the set.
    return hash == nameHash("IM-Variant") ? variant : nullptr;
  });
  drawListReset();
  ASSERT_EQ(textLayoutDraw(l, kShader, nameHash("IM-Variant"), full, kLayer, kAbsolute, 0, 0, kAbsolute, 1, &white,
                           nullptr, nullptr, 0),
            1);
  EXPECT_EQ(askedWith, full);
  ASSERT_EQ(added()[0].q.binding->set->count, 2);
  EXPECT_EQ(added()[0].q.binding->set->entries[1].texture, fill);
  drawListReset();
  ASSERT_EQ(textLayoutDraw(l, kShader, nameHash("IM-Other"), full, kLayer, kAbsolute, 0, 0, kAbsolute, 1, &white,
                           nullptr, nullptr, 0),
            1);
  EXPECT_EQ(added()[0].q.binding->set->count, 1);
  textLayoutSetFillLookup(nullptr);
}

// [SECTION] Against FreeType

struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes first, because FT_Done_FreeType also releases the library's faces and a later
  // FT_Done_Face would touch freed memory. Both handles start null, so an assertion that fails
  // halfway through the opening calls still cleans up correctly.
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// Adds what a picture needs to the quad tests: a loaded sample font, a small frame canvas and a
// render with read-back. A test calls spriteBatchBeginFrame and resets the list before it draws
// text, then calls drawFrame, which ends the batch frame.
class TextPictureTest : public TextDrawTest {
protected:
  void TearDown() override {
    // Loaded fonts go before the base tear-down takes down the target fixture.
    fontUnloadAll();
    TextDrawTest::TearDown();
  }

  // The sample family's font of `points` for the 1080 set.
  static const Font* sampleFont(int32_t points) {
    fontPoolInit();
    fontFamilyPoolInit();
    // fontFamilyLoad takes no path, so the working directory is switched to the samples around it.
    // The old directory is read first; if that fails, the directory is left as it was.
    char previous[4096];
    if (!getcwd(previous, sizeof previous) || chdir(PELLMORA_SAMPLE_FONTS_DIR) != 0) return nullptr;
    fontFamilyLoad();
    // The working directory is shared by the whole process, so it is put back before anything else
    // is done.
    if (chdir(previous) != 0) return nullptr;
    int32_t chosen = 0;
    const Font* font = fontFind(nameHash(FONT_FAMILY_NAME), points, 1080, &chosen);
    // The chosen size must be exactly the one asked for, since a near match would be a different
    // picture from FreeType's. The first page is needed because glyphs without a texture are
    // skipped.
    return font && chosen == points && font->pages[0] ? font : nullptr;
  }

  // The draw list's quads of this frame emitted and drawn into a w x h target cleared to
  // background; its pixels (RGBA), empty on failure.
  std::vector<uint8_t> drawFrame(uint32_t w, uint32_t h, uint32_t background) {
    // The order matters: the list is sorted and emitted into the sprite batch, the batch is built
    // and closed, and the target is then bound, cleared and drawn into. The pixels are read before
    // the list's frame ends.
    drawListSortAndEmit();
    buildAll();
    spriteBatchEndFrame();
    ClRenderTargetGroup* g = group(static_cast<float>(w), static_cast<float>(h));
    if (!g) return {};
    renderBindTargetGroup(g);
    renderClear(background, 1.0f);
    renderPushTargetOrtho();
    spriteBatchDrawList(6); // layers 2500-2699
    renderPopMatrices();
    std::vector<uint8_t> rgba = readGroup(g);
    drawListFrameEnd();
    // A result of any size but w * h * 4 bytes becomes empty, so a caller that checks for empty
    // can index pixels without further bounds checks.
    return rgba.size() == static_cast<size_t>(w) * h * 4 ? rgba : std::vector<uint8_t>{};
  }

  // A frame of w x h at 1:1.
  Canvas frameCanvas(uint32_t w, uint32_t h) const {
    Canvas c = *full;
    // With this rectangle and a scale of 1, one layout unit is one pixel and (0, 0) is the
    // target's top-left corner.
    c.rect = CanvasRect{0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h)};
    c.scale = 1.0f;
    return c;
  }
};

// Compares in three ways: the mean difference over the frame, the edges of the ink, and the
// layout's width against the pen's travel. The mean alone would be weak, since much of the frame
// is black in both pictures.
TEST_F(TextPictureTest, TheSampleFontDrawsAsFreeTypeRendersIt) {
  const std::u16string text = u"AVATAR Typography, 0123";
  constexpr uint32_t kW = 512, kH = 64;
  constexpr float kLeft = 8.0f, kTop = 8.0f;

  const Font* font = sampleFont(32);
  ASSERT_TRUE(font);

  // The engine: laid out, drawn into the draw list at 1:1 in a 512 x 64 frame, emitted and
  // drawn into a target cleared to opaque black.
  const Canvas frame = frameCanvas(kW, kH);
  TextLayout* l = textLayoutCreate(font, text.c_str(), 0.0f);
  ASSERT_TRUE(l);
  layouts.push_back(l);
  const uint32_t white = 0xFFFFFFFFu;
  spriteBatchBeginFrame();
  drawListReset();
  const int32_t quads =
      textLayoutDraw(l, kShader, 0, &frame, kLayer, kAbsolute, kLeft, kTop, kAbsolute, 1, &white, nullptr, nullptr, 0);
  // 23 characters less the 2 spaces: 21 quads.
  EXPECT_EQ(quads, static_cast<int32_t>(text.size()) - 2) << "every glyph but the two spaces";
  // With white text on black, each colour channel equals the glyph coverage, which is what
  // FreeType's bitmaps hold.
  const std::vector<uint8_t> drawn = drawFrame(kW, kH, 0xFF000000u);
  ASSERT_FALSE(drawn.empty());

  // FreeType: the same face at the same pixel size, each glyph rendered and laid over the
  // picture at the pen (kerning inside words, as the engine draws), white on black.
  FreeTypeFace ft;
  ASSERT_EQ(FT_Init_FreeType(&ft.library), 0);
  ASSERT_EQ(FT_New_Face(ft.library, PELLMORA_DEJAVU_SANS, 0, &ft.face), 0);
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so this asks for 32 pixels. The
  // width of 0 means the same as the height.
  ASSERT_EQ(FT_Set_Char_Size(ft.face, 0, 32 * 64, 72, 72), 0);
  const double ascender = ft.face->size->metrics.ascender / 64.0;
  // Coverage from 0 to 1 per pixel, kept as doubles so that overlapping glyphs are rounded once,
  // at the end.
  std::vector<double> expected(static_cast<size_t>(kW) * kH, 0.0);
  double pen = kLeft;
  FT_UInt previous = 0;
  // Starts as a space so that the first glyph is not kerned.
  char16_t previousChar = u' ';
  int32_t kerned = 0;
  for (const char16_t c : text) {
    const FT_UInt index = FT_Get_Char_Index(ft.face, c);
    ASSERT_NE(index, 0u);
    double kern = 0.0;
    // Skips pairs with a space on either side, because drawing does not kern across the boundary
    // between a word and whitespace.
    if (c != u' ' && previousChar != u' ' && previous) {
      FT_Vector k{};
      ASSERT_EQ(FT_Get_Kerning(ft.face, previous, index, FT_KERNING_DEFAULT, &k), 0);
      kern = k.x / 64.0;
      if (kern != 0.0) ++kerned;
    }
    // The glyph slot is reused by the next load, so the bitmap is blended into the picture before
    // the loop goes on.
    ASSERT_EQ(FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER), 0);
    const FT_GlyphSlot slot = ft.face->glyph;
    // The pen keeps its fraction and is rounded just for placing, so rounding errors do not add up
    // along the line.
    const int32_t x0 = static_cast<int32_t>(std::lround(pen + kern)) + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline while rows here run downwards, hence the
    // subtraction.
    const int32_t y0 = static_cast<int32_t>(std::lround(kTop + ascender)) - slot->bitmap_top;
    for (uint32_t y = 0; y < slot->bitmap.rows; ++y) {
      for (uint32_t x = 0; x < slot->bitmap.width; ++x) {
        const int32_t px = x0 + static_cast<int32_t>(x), py = y0 + static_cast<int32_t>(y);
        if (px < 0 || py < 0 || px >= static_cast<int32_t>(kW) || py >= static_cast<int32_t>(kH)) continue;
        // Rows are pitch bytes apart, which can be more than the bitmap's width.
        const double a = slot->bitmap.buffer[static_cast<ptrdiff_t>(y) * slot->bitmap.pitch + x] / 255.0;
        double& d = expected[static_cast<size_t>(py) * kW + px];
        // The usual "over" blend for white: two overlapping coverages of 0.5 give 0.5 + 0.5 * 0.5
        // = 0.75, not 1.
        d = a + d * (1.0 - a);
      }
    }
    // The kerning stays in the pen position, as DrawingKernsOnlyInsideAToken requires of the
    // engine.
    pen += slot->advance.x / 64.0 + kern;
    previous = index;
    previousChar = c;
  }

  std::vector<uint8_t> reference(drawn.size());
  double difference = 0.0;
  // Inclusive bounds of the inked pixels. The start values are inside out, so the first pixel sets
  // all four sides, and x1 still at -1 means that no ink was found.
  struct Box {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    void add(int32_t x, int32_t y) {
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  } drawnInk, referenceInk;
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      const uint8_t want = static_cast<uint8_t>(std::lround(expected[i] * 255.0));
      reference[i * 4] = reference[i * 4 + 1] = reference[i * 4 + 2] = want;
      reference[i * 4 + 3] = 255;
      const uint8_t got = drawn[i * 4];
      EXPECT_TRUE(drawn[i * 4 + 1] == got && drawn[i * 4 + 2] == got) << "grey at " << x << ", " << y;
      difference += std::abs(static_cast<int>(got) - static_cast<int>(want));
      // Values up to 8 are left out, so that a faint edge pixel present in one picture alone does
      // not move the box.
      if (got > 8) drawnInk.add(static_cast<int32_t>(x), static_cast<int32_t>(y));
      if (want > 8) referenceInk.add(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
  }
  gfxtest::dumpPng("text_drawn", drawn, kW, kH);
  gfxtest::dumpPng("text_freetype", reference, kW, kH);
  // The limit of 2 over 512 x 64 pixels allows a summed difference of just under 65536.
  const double mean = difference / (static_cast<double>(kW) * kH);
  std::printf("mean difference %.3f / 255 over %u x %u, %d kerned pairs\n", mean, kW, kH, kerned);
  EXPECT_GT(kerned, 0) << "the text exercises kerning";
  EXPECT_LT(mean, 2.0) << "mean difference in 1/255";
  ASSERT_GE(referenceInk.x1, 0);
  EXPECT_GT(referenceInk.x1 - referenceInk.x0, 300) << "the reference holds the whole text";
  // One pixel of tolerance per side catches text that is shifted or cut off, which the mean could
  // hide.
  EXPECT_NEAR(drawnInk.x0, referenceInk.x0, 1);
  EXPECT_NEAR(drawnInk.y0, referenceInk.y0, 1);
  EXPECT_NEAR(drawnInk.x1, referenceInk.x1, 1);
  EXPECT_NEAR(drawnInk.y1, referenceInk.y1, 1);
  // The engine's block is as wide as FreeType's pen travel.
  EXPECT_NEAR(l->width, pen - kLeft, 0.5);
}

// Counts nearly pure pixels per line instead of comparing with a reference. Blended edge pixels
// match none of the colour ranges, so the totals are lower bounds.
TEST_F(TextPictureTest, ColourCodesAndTheShadowShowInThePicture) {
  constexpr uint32_t kW = 384, kH = 96;
  const Font* font = sampleFont(32);
  ASSERT_TRUE(font);
  const Canvas frame = frameCanvas(kW, kH);
  // Two lines, centred: a red word and a white one, then a green line; a black shadow.
  TextLayout* l = textLayoutCreate(font, u"##CFF2020##RED##Cx## WHITE\\n##C20FF20##green", 0.0f);
  ASSERT_TRUE(l);
  layouts.push_back(l);
  // The text holds a backslash and an n, not a newline character; the layout must read the two as
  // a line break.
  ASSERT_EQ(textLayoutLineCount(l), 2);
  const uint32_t base = 0xFFFFFFFFu;
  const float shadow[2] = {3.0f, 3.0f};
  spriteBatchBeginFrame();
  drawListReset();
  CanvasRect block{};
  ASSERT_GT(textLayoutDraw(l, kShader, 0, &frame, kLayer, CANVAS_X_CENTRE | CANVAS_Y_CENTRE, 0, 0,
                           CANVAS_X_CENTRE | CANVAS_Y_CENTRE, TEXT_ALIGN_CENTRE, &base, &block, shadow, 0xFF000000u),
            0);
  // Mid grey lies outside every range counted below, so the background is never taken for text or
  // shadow.
  const std::vector<uint8_t> rgba = drawFrame(kW, kH, 0xFF808080u);
  ASSERT_FALSE(rgba.empty());
  gfxtest::dumpPng("text_colours_shadow", rgba, kW, kH);

  // Per region of the block: the first line's left half (RED), its right part (WHITE) and
  // the second line (green); count pixels of each pure colour and of the shadow.
  const int32_t split = static_cast<int32_t>(block.top + textLayoutLine(l, 0)->height);
  int64_t red = 0, white = 0, green = 0, black = 0, wrong = 0;
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const Rgba p = pixelAt(rgba, kW, x, y);
      // The line is the one region tested: red and white share the first line and are told apart
      // by colour, not by column.
      const bool firstLine = static_cast<int32_t>(y) < split;
      // The code FF2020 has green and blue at 32, so the limit of 48 leaves some room; the green
      // line's test mirrors it.
      if (p.r > 240 && p.g < 48 && p.b < 48) {
        red += firstLine;
        wrong += !firstLine;
      } else if (p.r > 240 && p.g > 240 && p.b > 240) {
        white += firstLine;
        wrong += !firstLine;
      } else if (p.g > 240 && p.r < 48 && p.b < 48) {
        green += !firstLine;
        wrong += firstLine;
      } else if (p.r < 8 && p.g < 8 && p.b < 8) {
        // Not split by line, because the offset of 3 can carry the first line's shadow below the
        // boundary.
        ++black;
      }
    }
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(white, 150);
  EXPECT_GT(green, 150);
  EXPECT_GT(black, 300) << "the shadow shows beside the glyphs";
  EXPECT_EQ(wrong, 0) << "each colour stays on its line";
  // The block is centred in the frame.
  EXPECT_NEAR((block.left + block.right) * 0.5f, kW * 0.5f, 1.0f);
  EXPECT_NEAR((block.top + block.bottom) * 0.5f, kH * 0.5f, 1.0f);
}

} // namespace
