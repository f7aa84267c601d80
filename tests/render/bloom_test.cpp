// The "Bloom1" blur: its kernel and offsets against the formula, one white pixel blurred on
// llvmpipe against a separable convolution computed here (8-bit rounding after each of the
// three passes), the identity of strength 0, and the cases that must draw nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/target_fixture.h"

using namespace targettest;

namespace {

class BloomTest : public TargetTest {
protected:
  // One opaque white pixel at (x, y) on a transparent target.
  void whitePixel(ClRenderTargetGroupBase* g, int x, int y) {
    renderBindTargetGroup(g);
    renderClear(0, 1.0f);
    ASSERT_EQ(quadImmediateDraw(drawBindingGet(shaderFind("sh_blend_color")), 0xFFFFFFFFu, static_cast<float>(x),
                                static_cast<float>(y), 1, 1, QuadUv{0, 0}, QuadUv{1, 1}),
              1);
    quadImmediateFrameEnd();
  }

  // The expected picture: the kernel across then down, each pass rounded to 8 bits, with
  // the texture clamped at the edges.
  static std::vector<int> model(const std::vector<int>& in, int w, int h, const float* weights) {
    auto pass = [&](const std::vector<int>& src, int dx, int dy) {
      std::vector<int> out(src.size());
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // Weight 0 belongs to the centre. The tap d pixels forward uses weight 2d - 1 and the
          // tap d pixels back uses weight 2d, so distance 3 reads weights 5 and 6, the same order
          // as the effect's offsets.
          double sum = weights[0] * src[static_cast<size_t>(y) * w + x];
          for (int d = 1; d <= 7; ++d) {
            for (int s : {-1, 1}) {
              const int sx = std::clamp(x + s * d * dx, 0, w - 1), sy = std::clamp(y + s * d * dy, 0, h - 1);
              sum += weights[2 * d - (s > 0 ? 1 : 0)] * src[static_cast<size_t>(sy) * w + sx];
            }
          }
          // Rounded inside the pass and not only at the end, because the real first pass is stored
          // in an 8-bit target before the second one reads it. Leaving this out would shift faint
          // pixels.
          out[static_cast<size_t>(y) * w + x] = static_cast<int>(std::lround(std::clamp(sum, 0.0, 255.0)));
        }
      }
      return out;
    };
    return pass(pass(in, 1, 0), 0, 1);
  }

  // Every channel of the read-back blurred picture against the model, and the reach.
  void expectBlurredPixel(const std::vector<uint8_t>& rgba, int w, int h, int px, int py, const float* weights) {
    std::vector<int> white(static_cast<size_t>(w) * h, 0);
    white[static_cast<size_t>(py) * w + px] = 255;
    const std::vector<int> expected = model(white, w, h, weights);
    int64_t far = 0, off = 0, maxDiff = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Rgba p = pixelAt(rgba, static_cast<uint32_t>(w), static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        const int e = expected[static_cast<size_t>(y) * w + x];
        for (int c : {p.r, p.g, p.b, p.a}) maxDiff = std::max<int64_t>(maxDiff, std::abs(c - e));
        // Fifteen taps are the centre and seven on either side, so two passes can reach only a
        // 15x15 square around the pixel.
        const bool inBox = std::abs(x - px) <= 7 && std::abs(y - py) <= 7;
        if (!inBox && !(p == Rgba{0, 0, 0, 0})) ++far;
        // Mirror images agree.
        const int mx = 2 * px - x, my = 2 * py - y;
        if (inBox && mx >= 0 && mx < w && my >= 0 && my < h) {
          const Rgba q = pixelAt(rgba, static_cast<uint32_t>(w), static_cast<uint32_t>(mx), static_cast<uint32_t>(my));
          if (std::abs(p.r - q.r) > 1 || std::abs(p.a - q.a) > 1) ++off;
        }
      }
    }
    EXPECT_LE(maxDiff, 2) << "within 2/255 of the separable convolution";
    EXPECT_EQ(far, 0) << "nothing beyond 7 pixels on either axis";
    EXPECT_EQ(off, 0) << "symmetric";
    for (int d = -7; d <= 7; ++d) {
      EXPECT_GT(pixelAt(rgba, static_cast<uint32_t>(w), static_cast<uint32_t>(px + d), static_cast<uint32_t>(py)).r, 0) << d;
      EXPECT_GT(pixelAt(rgba, static_cast<uint32_t>(w), static_cast<uint32_t>(px), static_cast<uint32_t>(py + d)).a, 0) << d;
    }
  }
};

TEST_F(BloomTest, Strength233For398x224HasItsSigmaWeightsAndOffsets) {
  // The arguments are the scale applied to the size, the size, the threshold and the strength.
  // Scale 1 keeps the blur at 398x224.
  ASSERT_EQ(bloomSetup(1.0f, PostEffectSize{398, 224}, 0.0f, 2.33f), 1);
  const PostEffect* e = postEffectFind("bloom1");
  ASSERT_TRUE(e) << "found without regard to case";
  EXPECT_STREQ(e->name, "Bloom1");
  EXPECT_EQ(e->mode, 3);
  EXPECT_EQ(e->taps, 15);
  EXPECT_EQ(e->blurWidth, 398.0f);
  EXPECT_EQ(e->blurHeight, 224.0f);
  EXPECT_EQ(e->extractShader, shaderFind("PostFx_ExtractThreshold"));
  EXPECT_EQ(e->blurShader, shaderFind("PostFx_Blur15"));
  ASSERT_TRUE(e->extractShader && e->blurShader);
  EXPECT_EQ(e->combineShader, nullptr);
  double sum = 0;
  for (float w : e->weights) sum += w;
  EXPECT_NEAR(sum, 1.0, 1e-6);
  // w7 / w0 = exp(-49 / (2 sigma^2)).
  const double sigma = std::sqrt(-49.0 / (2.0 * std::log(static_cast<double>(e->weights[13]) / e->weights[0])));
  EXPECT_NEAR(sigma, 6.2411, 1e-4);
  for (int d = 1; d <= 7; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(e->weights[2 * d - 1], e->weights[2 * d]);
    // For distance 1 the right-hand side is weight 0, so the centre is compared as well.
    EXPECT_LT(e->weights[2 * d], e->weights[2 * d - 2]) << "falling away from the centre";
    // Offsets are in uv units, where a step of one pixel is 1 / 398 across and 1 / 224 down; the
    // farthest tap across is 7 / 398, about 0.0176.
    EXPECT_FLOAT_EQ(e->horizontalOffsets[2 * d - 1][0], d / 398.0f);
    EXPECT_FLOAT_EQ(e->horizontalOffsets[2 * d][0], -d / 398.0f);
    EXPECT_EQ(e->horizontalOffsets[2 * d][1], 0.0f);
    EXPECT_FLOAT_EQ(e->verticalOffsets[2 * d - 1][1], d / 224.0f);
    EXPECT_FLOAT_EQ(e->verticalOffsets[2 * d][1], -d / 224.0f);
    EXPECT_EQ(e->verticalOffsets[2 * d][0], 0.0f);
  }
  EXPECT_EQ(e->horizontalOffsets[0][0], 0.0f);
  // A second setup rewrites the one record.
  ASSERT_EQ(bloomSetup(0.5f, PostEffectSize{100, 50}, 0.25f, 1.2f), 1);
  EXPECT_EQ(postEffectFind("Bloom1"), e);
  EXPECT_EQ(e->blurWidth, 50.0f);
  EXPECT_EQ(e->threshold, 0.25f);
}

struct IdentityRow {
  const char* name;
  float strength;
};

TEST_F(BloomTest, StrengthsNotAboveZeroOrNotFiniteGiveTheIdentityKernel) {
  const IdentityRow rows[] = {{"Zero", 0.0f}, {"Negative", -1.0f}, {"NotANumber", NAN}, {"Infinite", INFINITY}};
  for (const IdentityRow& r : rows) {
    SCOPED_TRACE(r.name);
    float w[15];
    postEffectKernel(r.strength, 15, w);
    EXPECT_EQ(w[0], 1.0f);
    for (int i = 1; i < 15; ++i) EXPECT_EQ(w[i], 0.0f) << i;
  }
  // Very large strengths stay finite (the kernel flattens).
  float w[15];
  // Squaring this strength in float would overflow to infinity. The expected result is the flat
  // limit, in which all 15 taps weigh 1/15.
  postEffectKernel(3e38f, 15, w);
  for (float v : w) EXPECT_NEAR(v, 1.0f / 15.0f, 1e-6f);
}

TEST_F(BloomTest, OneWhitePixelSpreadsOverSevenPixelsEachWay) {
  ClRenderTargetGroup* shadow = group(398, 224);
  ASSERT_TRUE(shadow);
  whitePixel(shadow, 200, 100);
  ASSERT_EQ(bloomSetup(1.0f, PostEffectSize{398, 224}, 0.0f, 2.33f), 1);
  // The same target is source and output, which works because the blur goes through intermediate
  // targets and writes the output last.
  bloomApply(shadow, shadow);
  EXPECT_EQ(renderBoundTargetGroup(), shadow) << "the output stays bound";
  const std::vector<uint8_t> rgba = readGroup(shadow);
  gfxtest::dumpPng("bloom_white_pixel", rgba, 398, 224);
  expectBlurredPixel(rgba, 398, 224, 200, 100, postEffectFind("Bloom1")->weights);
  EXPECT_EQ(renderTargetPoolCount(), 2) << "two intermediates";
  // The next frame borrows the same two.
  whitePixel(shadow, 200, 100);
  bloomApply(shadow, shadow);
  // The first blur gave its two targets back, so a second one makes no new ones. A higher count
  // here would mean that the pool grows with every frame.
  EXPECT_EQ(renderTargetPoolCount(), 2);
}

TEST_F(BloomTest, ASourceFromThePoolIsNeverItsOwnIntermediate) {
  // Acquired with the free token and in the blur's own size, so the pool would regard it as a fit
  // for an intermediate. Using it that way would overwrite the picture before it is read.
  ClRenderTargetGroup* pooled = renderTargetPoolAcquire(RENDER_TARGET_TOKEN_FREE, 64, 48);
  ASSERT_TRUE(pooled);
  whitePixel(pooled, 30, 20);
  ASSERT_EQ(bloomSetup(1.0f, PostEffectSize{64, 48}, 0.0f, 2.33f), 1);
  renderBindTargetGroup(nullptr); // the source is free and unbound: the first candidate
  bloomApply(pooled, pooled);
  expectBlurredPixel(readGroup(pooled), 64, 48, 30, 20, postEffectFind("Bloom1")->weights);
  // The source itself and two others. A count of 2 would mean that the source had been used as an
  // intermediate.
  EXPECT_EQ(renderTargetPoolCount(), 3);
}

TEST_F(BloomTest, StrengthZeroLeavesTheTargetAsItWas) {
  ClRenderTargetGroup* shadow = group(398, 224);
  ASSERT_TRUE(shadow);
  const texturetest::Picture picture = randomPicture(398, 224, 11);
  ClTexture* t = texture(picture);
  renderBindTargetGroup(shadow);
  renderClear(0, 1.0f);
  ASSERT_EQ(blitStretch(binding("sh_copy_no_filt", t), BlitRect{}, BlitRect{}, 0xFFFFFFFFu), 1);
  // Makes sure the copy into the target was exact, so that a difference found after the blur comes
  // from the blur.
  ASSERT_EQ(readGroup(shadow), picture.rgba);
  // Strength 0 gives the kernel whose centre weighs 1 and the rest 0, and threshold 0 keeps every
  // pixel. The passes still run, so equality also shows that they add no shift and no rounding
  // error.
  ASSERT_EQ(bloomSetup(1.0f, PostEffectSize{398, 224}, 0.0f, 0.0f), 1);
  bloomApply(shadow, shadow);
  EXPECT_EQ(readGroup(shadow), picture.rgba);
}

TEST_F(BloomTest, PassesThatCannotHaveTheirTargetsDrawNothing) {
  ClRenderTargetGroup* shadow = group(64, 32);
  ASSERT_TRUE(shadow);
  whitePixel(shadow, 10, 10);
  const std::vector<uint8_t> before = readGroup(shadow);
  struct Row {
    const char* name;
    float scale, w, h;
  };
  // Scale 0 gives a blur of 0x0, the second row is far too wide for a texture, and NaN spoils the
  // width and height through the scale.
  const Row rows[] = {{"BlurBelowOne", 0.0f, 64, 32}, {"BlurPastTheDeviceLimit", 1.0f, 20000, 32}, {"NotANumber", NAN, 64, 32}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The setup accepts these sizes and answers 1; it is bloomApply that has to refuse them.
    ASSERT_EQ(bloomSetup(r.scale, PostEffectSize{r.w, r.h}, 0.0f, 2.33f), 1);
    // An offset is a distance divided by the blur size, so a size of 0 or NaN would give infinite
    // or undefined offsets if it were used as it is.
    for (float v : postEffectFind("Bloom1")->horizontalOffsets[1]) EXPECT_TRUE(std::isfinite(v));
    bloomApply(shadow, shadow);
    EXPECT_EQ(readGroup(shadow), before);
    // The size is turned down before anything is taken from the pool, so no target stays behind.
    EXPECT_EQ(renderTargetPoolCount(), 0);
  }
  bloomApply(nullptr, shadow);
  bloomApply(shadow, nullptr);
  postFxPass(nullptr, shaderFind("PostFx_Blur15"), 0xFFFFFFFFu);
  postFxPass(shadow, nullptr, 0xFFFFFFFFu);
  // whitePixel ended its own frame, so 0 means that neither the refused blurs nor the four calls
  // with a null argument drew a quad.
  EXPECT_EQ(quadImmediateCount(), 0);
  EXPECT_EQ(readGroup(shadow), before);
}

TEST_F(BloomTest, NoRecordNoBlur) {
  // The list is empty after the pool was made again.
  ASSERT_EQ(renderTargetPoolCreate(), 1);
  EXPECT_EQ(postEffectFind("Bloom1"), nullptr);
  ClRenderTargetGroup* shadow = group(32, 32);
  whitePixel(shadow, 5, 5);
  const std::vector<uint8_t> before = readGroup(shadow);
  // No setup has run since the pool was made, so there is no record to read a size or kernel from,
  // and the target has to come back unchanged.
  bloomApply(shadow, shadow);
  EXPECT_EQ(readGroup(shadow), before);
}

} // namespace
