// Immediate quads and blits on llvmpipe: the fitted quad's geometry, pillar- and letterbox
// columns and rows read back, the whole-target stretch, the exact 3x point-sampled
// enlargement, a picture carried upright through three targets into the back buffer, the
// 65th quad of a frame, and the blits that must draw nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/target_fixture.h"

using namespace targettest;

namespace {

class BlitTest : public TargetTest {
protected:
  void TearDown() override {
    // Ends the frame so that the quads a test drew do not count towards the limit of 64 in the
    // next one.
    quadImmediateFrameEnd();
    TargetTest::TearDown();
  }
  // A w x h texture of one opaque colour.
  ClTexture* solidTexture(uint32_t w, uint32_t h, Rgba c) {
    return texture(texturetest::Picture{w, h, rendertest::solid(w, h, c)});
  }
};

struct FitRow {
  // Becomes the suffix of the test's name, which gtest limits to letters, digits and underscores.
  const char* name;
  float srcW, srcH;
  // A BlitRect lists top, left, bottom, right, so a full 1920x1080 target is {0, 0, 1080, 1920}.
  // The source size above is width first, and the BlitQuad below is x, y, width, height.
  BlitRect dst;
  BlitQuad expected;
};

class BlitFitGeometry : public ::testing::TestWithParam<FitRow> {};

TEST_P(BlitFitGeometry, KeepsTheAspectRatioCentred) {
  const FitRow& r = GetParam();
  BlitQuad q{};
  ASSERT_EQ(blitFitQuad(r.srcW, r.srcH, r.dst, &q), 1);
  // The tolerance covers expected values that are written with only three or four decimals.
  EXPECT_NEAR(q.x, r.expected.x, 1e-3);
  EXPECT_NEAR(q.y, r.expected.y, 1e-3);
  EXPECT_NEAR(q.width, r.expected.width, 1e-3);
  EXPECT_NEAR(q.height, r.expected.height, 1e-3);
}

// The smaller of the two scales wins and the rest is halved into bars. For 960x672 into 1920x1080
// the scales are 2 and 1.60714, so the width is 1542.857 and x is (1920 - 1542.857) / 2 =
// 188.5714. For 1920x1080 into 1280x1024 the scale is 2/3, giving 720 rows and y = (1024 - 720) /
// 2 = 152. The last row adds the destination's own corner: x = 20 + 50 = 70.
INSTANTIATE_TEST_SUITE_P(
    Render, BlitFitGeometry,
    ::testing::Values(FitRow{"Pillarbox960x672Into1080", 960, 672, {0, 0, 1080, 1920}, {188.5714f, 0, 1542.857f, 1080}},
                      FitRow{"Letterbox1080Into1280x1024", 1920, 1080, {0, 0, 1024, 1280}, {0, 152, 1280, 720}},
                      FitRow{"EqualAspect", 320, 224, {0, 0, 672, 960}, {0, 0, 960, 672}},
                      FitRow{"OffsetDestination", 100, 100, {10, 20, 110, 220}, {70, 10, 100, 100}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(BlitFitGeometryRefusals, EmptyOrNonFiniteRectanglesGiveNoQuad) {
  // Starts with values that no refused call may change, so a write to the output would show.
  BlitQuad q{1, 2, 3, 4};
  EXPECT_EQ(blitFitQuad(0, 224, BlitRect{0, 0, 10, 10}, &q), 0);
  EXPECT_EQ(blitFitQuad(320, 0, BlitRect{0, 0, 10, 10}, &q), 0);
  // In the order top, left, bottom, right, this one has no height, the next has no width, and the
  // one after has a negative width.
  EXPECT_EQ(blitFitQuad(320, 224, BlitRect{0, 0, 0, 10}, &q), 0);
  EXPECT_EQ(blitFitQuad(320, 224, BlitRect{0, 10, 10, 10}, &q), 0);
  EXPECT_EQ(blitFitQuad(320, 224, BlitRect{0, 10, 10, 5}, &q), 0) << "right before left";
  EXPECT_EQ(blitFitQuad(NAN, 224, BlitRect{0, 0, 10, 10}, &q), 0);
  EXPECT_EQ(blitFitQuad(320, 224, BlitRect{0, 0, INFINITY, 10}, &q), 0);
  EXPECT_EQ(q.x, 1.0f) << "the output is untouched";
}

TEST_F(BlitTest, APillarboxedFitLeavesTheSideColumnsAtTheClearColour) {
  ClRenderTargetGroup* full = group(1920, 1080);
  ASSERT_TRUE(full);
  renderBindTargetGroup(full);
  renderClear(0xFF000000u, 1.0f);
  // An empty BlitRect given to blitFit stands for the whole texture or the whole target, unlike in
  // blitFitQuad, which refuses it. White as the colour leaves the texels unchanged.
  ASSERT_EQ(blitFit(binding("sh_copy_no_filt", solidTexture(960, 672, Rgba{200, 100, 50, 255})), BlitRect{}, BlitRect{},
                    0xFFFFFFFFu),
            1);
  const std::vector<uint8_t> rgba = readGroup(full);
  gfxtest::dumpPng("blit_pillarbox", rgba, 1920, 1080);
  int64_t wrong = 0;
  for (uint32_t y = 0; y < 1080; ++y) {
    for (uint32_t x = 0; x < 1920; ++x) {
      const Rgba p = pixelAt(rgba, 1920, x, y);
      // The picture spans x 188.57 to 1731.43. Columns 188, 189, 1730 and 1731 lie on or beside
      // its edges and are left unchecked, so the test does not depend on how a partly covered
      // pixel comes out.
      if ((x <= 187 || x >= 1732) && !(p == Rgba{0, 0, 0, 255})) ++wrong;
      if (x >= 190 && x <= 1729 && !(p == Rgba{200, 100, 50, 255})) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(BlitTest, ALetterboxedFitIntoTheBackBufferDrawsRows152To871) {
  useBackBuffer(1280, 1024);
  renderBindTargetGroup(nullptr);
  renderClear(0xFF000000u, 1.0f);
  ClRenderTargetGroup* full = group(1920, 1080);
  ASSERT_TRUE(full);
  renderBindTargetGroup(full);
  renderClear(0xFF3060A0u, 1.0f);
  // Goes back to the back buffer, which also takes the group off the output before it is sampled.
  // The black from the earlier clear has to survive the switch, as it forms the bars.
  renderBindTargetGroup(nullptr);
  ASSERT_EQ(blitFit(groupBinding("sh_copy_filt_blend", full), BlitRect{}, BlitRect{}, 0xFFFFFFFFu), 1);
  const std::vector<uint8_t> rgba = readBackBuffer();
  // checkRect takes left, top, right, bottom, with the last two exclusive, so 872 means that row
  // 871 is the last one drawn. The colour 0xFF3060A0 is alpha, red, green, blue.
  const RectCheck c = checkRect(rgba, 1280, 1024, 0, 152, 1280, 872, Rgba{0x30, 0x60, 0xA0, 255}, Rgba{0, 0, 0, 255});
  EXPECT_EQ(c.wrongInside, 0);
  EXPECT_EQ(c.wrongOutside, 0);
}

TEST_F(BlitTest, AStretchIntoTheWholeTargetCoversIt) {
  useBackBuffer(200, 120);
  renderBindTargetGroup(nullptr);
  renderClear(0xFF000000u, 1.0f);
  ClTexture* t = solidTexture(1920, 1080, Rgba{10, 250, 90, 255});
  // The source is 16:9 and the target 5:3. A fit would leave bars above and below a picture 112.5
  // rows high; the stretch has to fill all 120.
  ASSERT_EQ(blitStretch(binding("system_copy_nofiltering", t), BlitRect{0, 0, 1080, 1920}, BlitRect{}, 0xFFFFFFFFu), 1);
  // The rectangle is the entire target, so nothing lies outside it and only wrongInside says
  // anything.
  const RectCheck c = checkRect(readBackBuffer(), 200, 120, 0, 0, 200, 120, Rgba{10, 250, 90, 255}, Rgba{});
  EXPECT_EQ(c.wrongInside, 0);
}

TEST_F(BlitTest, PointSampledFitTriplesEveryTexelExactly) {
  const texturetest::Picture p = randomPicture(320, 224, 3);
  ClRenderTargetGroup* big = group(960, 672);
  ASSERT_TRUE(big);
  renderBindTargetGroup(big);
  renderClear(0, 1.0f);
  ASSERT_EQ(blitFit(binding("sh_copy_no_filt", texture(p)), BlitRect{}, BlitRect{}, 0xFFFFFFFFu), 1);
  const std::vector<uint8_t> rgba = readGroup(big);
  int64_t wrong = 0;
  for (uint32_t y = 0; y < 672; ++y) {
    // 960 / 320 and 672 / 224 are both exactly 3, so there are no bars and each texel covers a 3x3
    // block: columns 957 to 959 show texel 319.
    for (uint32_t x = 0; x < 960; ++x) wrong += !(pixelAt(rgba, 960, x, y) == p.at(x / 3, y / 3));
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(BlitTest, APictureArrivesUprightThroughThreeTargets) {
  // Quadrants red, green / blue, white, and a black marker near the top-left corner: a
  // flip or a mirror moves one of them.
  texturetest::Picture p{320, 224, std::vector<uint8_t>(320u * 224 * 4)};
  for (uint32_t y = 0; y < 224; ++y) {
    for (uint32_t x = 0; x < 320; ++x) {
      const bool right = x >= 160, bottom = y >= 112;
      Rgba c = !bottom ? (right ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255}) : (right ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255});
      if (x >= 16 && x < 48 && y >= 16 && y < 32) c = Rgba{0, 0, 0, 255};
      uint8_t* t = p.rgba.data() + (static_cast<size_t>(y) * 320 + x) * 4;
      t[0] = static_cast<uint8_t>(c.r), t[1] = static_cast<uint8_t>(c.g), t[2] = static_cast<uint8_t>(c.b), t[3] = 255;
    }
  }
  useBackBuffer(1920, 1080);
  ClRenderTargetGroup* stage = group(320, 224);
  ClRenderTargetGroup* four3 = group(960, 672);
  ASSERT_TRUE(stage && four3);
  renderBindTargetGroup(stage);
  renderClear(0, 1.0f);
  // Target and picture have the same size, so this first step is a plain copy. The next ones
  // enlarge by 3, then fit with pillars, then copy at equal size, and a vertical flip in any one
  // of them would show at the end.
  ASSERT_EQ(blitStretch(binding("sh_copy_no_filt", texture(p)), BlitRect{}, BlitRect{}, 0xFFFFFFFFu), 1);
  renderBindTargetGroup(four3);
  renderClear(0, 1.0f);
  ASSERT_EQ(blitFit(groupBinding("sh_copy_no_filt", stage), BlitRect{}, BlitRect{}, 0xFFFFFFFFu), 1);
  ClRenderTargetGroup* full = renderTargetPoolAcquire(RENDER_TARGET_TOKEN_HELD, 1920, 1080);
  ASSERT_TRUE(full);
  renderBindTargetGroup(full);
  renderClear(0xFF000000u, 1.0f);
  ASSERT_EQ(blitFit(groupBinding("sh_copy_no_filt_blend", four3), BlitRect{}, BlitRect{}, 0xFFFFFFFFu), 1);
  renderBindTargetGroup(nullptr);
  renderClear(0xFF000000u, 1.0f);
  ASSERT_EQ(blitFit(groupBinding("sh_copy_no_filt_blend", full), BlitRect{}, BlitRect{}, 0xFFFFFFFFu), 1);
  // Given back only after the last draw that samples it, so that the pool cannot hand it out while
  // it is still needed.
  full->releaseToPool();
  const std::vector<uint8_t> rgba = readBackBuffer();
  gfxtest::dumpPng("blit_three_targets", rgba, 1920, 1080);
  // The picture fills x 188.57 .. 1731.43 at 1542.857 / 320 = 4.8214 pixels per texel.
  auto at = [&](float tx, float ty) {
    return pixelAt(rgba, 1920, static_cast<uint32_t>(188.5714f + tx * 4.82143f), static_cast<uint32_t>(ty * 4.82143f));
  };
  EXPECT_EQ(at(80, 60), (Rgba{255, 0, 0, 255})) << "top-left";
  EXPECT_EQ(at(240, 60), (Rgba{0, 255, 0, 255})) << "top-right";
  EXPECT_EQ(at(80, 170), (Rgba{0, 0, 255, 255})) << "bottom-left";
  EXPECT_EQ(at(240, 170), (Rgba{255, 255, 255, 255})) << "bottom-right";
  EXPECT_EQ(at(32, 24), (Rgba{0, 0, 0, 255})) << "the marker near the top-left";
  // x = 288 is 320 - 32, where a mirrored marker would land; y = 200 below is 224 - 24, where a
  // flipped one would.
  EXPECT_EQ(at(288, 24), (Rgba{0, 255, 0, 255})) << "no marker at the top-right";
  EXPECT_EQ(at(32, 200), (Rgba{0, 0, 255, 255})) << "no marker at the bottom-left";
  EXPECT_EQ(pixelAt(rgba, 1920, 100, 540), (Rgba{0, 0, 0, 255})) << "the pillar";
}

TEST_F(BlitTest, The65thQuadOfAFrameDrawsNothing) {
  ClRenderTargetGroup* row = group(80, 1);
  ASSERT_TRUE(row);
  renderBindTargetGroup(row);
  renderClear(0, 1.0f);
  DrawBinding* white = drawBindingGet(shaderFind("sh_blend_color"));
  // Each quad is one pixel wide and placed at x = i, so the row of pixels records which calls
  // drew. Calls 64 and 65 are the two that must be refused.
  for (int i = 0; i < 66; ++i) {
    EXPECT_EQ(quadImmediateDraw(white, 0xFFFFFFFFu, static_cast<float>(i), 0, 1, 1, QuadUv{}, QuadUv{}), i < 64 ? 1 : 0) << i;
  }
  EXPECT_EQ(quadImmediateCount(), 64);
  EXPECT_EQ(quadImmediateRefused(), 2);
  size_t lines = 0;
  for (const std::string& l : debugLines()) lines += l.find("immediate quads") != std::string::npos;
  // Two quads were refused, but the message appears only for the first of them.
  EXPECT_EQ(lines, 1u) << "one line a frame";
  std::vector<uint8_t> rgba = readGroup(row);
  for (uint32_t x = 0; x < 80; ++x) {
    EXPECT_EQ(pixelAt(rgba, 80, x, 0), x < 64 ? (Rgba{255, 255, 255, 255}) : (Rgba{0, 0, 0, 0})) << x;
  }
  EXPECT_EQ(matrixStackDepth(MATRIX_ROW_PROJECTION), 0) << "refused quads push nothing";
  // Ending the frame starts the count again. The quad below goes to x = 70, a pixel still clear
  // after the first frame, so its white can come only from the new draw.
  quadImmediateFrameEnd();
  EXPECT_EQ(quadImmediateDraw(white, 0xFFFFFFFFu, 70, 0, 1, 1, QuadUv{}, QuadUv{}), 1) << "the next frame draws again";
  rgba = readGroup(row);
  EXPECT_EQ(pixelAt(rgba, 80, 70, 0), (Rgba{255, 255, 255, 255}));
}

TEST_F(BlitTest, BlitsWithoutASourceOrAreaDrawNothing) {
  ClRenderTargetGroup* g = group(32, 32);
  ASSERT_TRUE(g);
  renderBindTargetGroup(g);
  renderClear(0, 1.0f);
  ClTexture* t = solidTexture(8, 8, Rgba{255, 255, 255, 255});
  DrawBinding* ok = binding("sh_copy_no_filt", t);
  // Has a shader but no texture set, unlike noView below, whose set holds a texture without a
  // device view.
  DrawBinding* noSet = drawBindingGet(shaderFind("sh_copy_no_filt"));
  ClTexture blank; // no device texture, no view
  DrawBinding* noView = binding("sh_copy_no_filt", &blank);
  struct Row {
    const char* name;
    const DrawBinding* binding;
    BlitRect src, dst;
  };
  // Rectangles are top, left, bottom, right: {0, 4, 8, 4} has no width, {5, 0, 5, 32} has no
  // height and {0, 32, 32, 0} has its right edge before its left. Each row goes through both
  // blitFit and blitStretch, as the two must refuse the same input.
  const Row rows[] = {
      {"NullBinding", nullptr, {}, {}},
      {"NoTextureSet", noSet, {}, {}},
      {"TextureWithoutView", noView, {}, {}},
      {"ZeroWidthSource", ok, {0, 4, 8, 4}, {}},
      {"ZeroHeightDestination", ok, {}, {5, 0, 5, 32}},
      {"InvertedDestination", ok, {}, {0, 32, 32, 0}},
      {"NotANumber", ok, {0, 0, NAN, 8}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(blitFit(r.binding, r.src, r.dst, 0xFFFFFFFFu), 0);
    EXPECT_EQ(blitStretch(r.binding, r.src, r.dst, 0xFFFFFFFFu), 0);
  }
  EXPECT_EQ(quadImmediateCount(), 0);
  // With an empty rectangle the entire target counts as outside, so this checks that every pixel
  // is still clear.
  const RectCheck c = checkRect(readGroup(g), 32, 32, 0, 0, 0, 0, Rgba{}, Rgba{0, 0, 0, 0});
  EXPECT_EQ(c.wrongOutside, 0);
  // The texture is a local of this test, so whatever was made for its address is dropped before it
  // goes out of scope.
  textureSetPurge(&blank);
  // A sub-rectangle of the source goes where it is told.
  ASSERT_EQ(blitStretch(ok, BlitRect{0, 0, 4, 4}, BlitRect{8, 4, 16, 12}, 0xFFFFFFFFu), 1);
  const RectCheck d = checkRect(readGroup(g), 32, 32, 4, 8, 12, 16, Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 0});
  EXPECT_EQ(d.wrongInside, 0);
  EXPECT_EQ(d.wrongOutside, 0);
}

} // namespace
