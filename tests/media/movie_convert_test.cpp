// The picture conversion: the formula on the BT.601 primaries, the fast path against the
// scalar one on every (Y, U, V), odd widths and the texture's pitch.

#include <gtest/gtest.h>

#include "tests/media/movie_fixture.h"

namespace {

// Checks single pixels against fixed texels laid out as 0xAARRGGBB with alpha always FF. The rows
// also fix the rounding and the clamping, so a change in either shows up here before the row
// tests.
TEST(MovieConvert, PrimariesAndWhite) {
  struct Row {
    uint8_t y, u, v;
    uint32_t texel;
  };
  // Luma 235 with neutral chroma 128 gives FE in each channel, not FF: 1.164 * 219 is about 254.9
  // and the fraction is dropped. The last two rows leave the nominal range: (0, 0, 0) clamps red
  // and blue to 0 but keeps green at 0x87, and (255, 255, 255) clamps red and blue to FF with
  // green at 0x7D.
  for (const Row& r : {Row{81, 90, 240, 0xFFFE0000u}, Row{145, 54, 34, 0xFF00FF00u}, Row{41, 240, 110, 0xFF0000FFu},
                       Row{235, 128, 128, 0xFFFEFEFEu}, Row{16, 128, 128, 0xFF000000u}, Row{0, 0, 0, 0xFF008700u},
                       Row{255, 255, 255, 0xFFFF7DFFu}}) {
    // The casts to int make the message show numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(movieConvertPixel(r.y, r.u, r.v), r.texel) << int(r.y) << "," << int(r.u) << "," << int(r.v);
  }
}

// Every (Y, U, V): rows of 512 texels where texel pair k shares chroma (U = k / 2 ...),
// so one row of 256 chroma pairs covers two lumas for each U at one V.
TEST(MovieConvert, FastPathEqualsTheFormulaOnAllInputs) {
  std::vector<uint8_t> y(512), u(256), v(256);
  std::vector<uint32_t> fast(512);
  for (int32_t k = 0; k < 256; ++k) u[k] = static_cast<uint8_t>(k);
  size_t mismatches = 0;
  // 256 V values times 128 luma pairs times 512 texels is 2^24, so each triple is converted
  // exactly once.
  for (int32_t vv = 0; vv < 256; ++vv) {
    std::fill(v.begin(), v.end(), static_cast<uint8_t>(vv));
    for (int32_t pair = 0; pair < 128; ++pair) {
      for (int32_t k = 0; k < 256; ++k) {
        // Pair 5 puts lumas 10 and 11 on every U; pair 127 ends the range with 254 and 255.
        y[2 * k] = static_cast<uint8_t>(2 * pair);
        y[2 * k + 1] = static_cast<uint8_t>(2 * pair + 1);
      }
      movieConvertRow(y.data(), u.data(), v.data(), fast.data(), 512);
      for (int32_t x = 0; x < 512; ++x) {
        // Counted instead of expected per texel, so a systematic difference reports one number and
        // not millions of failures.
        if (fast[x] != movieConvertPixel(y[x], u[x / 2], v[x / 2])) ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(MovieConvert, OddWidthsMatchTheScalarRow) {
  // 37 lumas need (37 + 1) / 2 = 19 chroma samples, as the last odd texel still has its own.
  std::vector<uint8_t> y(37), u(19), v(19);
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i * 7 + 3);
  for (size_t i = 0; i < u.size(); ++i) {
    u[i] = static_cast<uint8_t>(i * 13);
    v[i] = static_cast<uint8_t>(255 - i * 11);
  }
  // The widths sit on and beside multiples of 8 and 16, where a vector loop hands over to its
  // tail; width 1 is a tail alone.
  for (int32_t width : {1, 7, 8, 9, 15, 16, 17, 37}) {
    std::vector<uint32_t> fast(width + 1, 0xDEADBEEFu), slow(width + 1, 0xDEADBEEFu);
    movieConvertRow(y.data(), u.data(), v.data(), fast.data(), width);
    movieConvertRowScalar(y.data(), u.data(), v.data(), slow.data(), width);
    EXPECT_EQ(fast, slow) << width;
    // Needed besides the comparison above, which would also pass if both functions overran the row
    // alike.
    EXPECT_EQ(fast[width], 0xDEADBEEFu) << "wrote past the row at width " << width;
  }
}

// A hand-made picture through movieConvertPicture: the pitch's two low bits are ignored,
// only min(picture, texture) is written, other formats are refused.
TEST(MovieConvert, PictureIntoTheTextureSeam) {
  const MovieTextureOps ops = movietest::cpuTextureOps();
  movieSetTextureOps(&ops);
  const int32_t w = 10, h = 6;
  // Rows are longer than the picture: 16 bytes for 10 lumas and 8 for 5 chroma samples, so mixing
  // up width and stride reads wrong values.
  std::vector<uint8_t> luma(16 * h), cb(8 * 3), cr(8 * 3);
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<uint8_t>(16 + i);
  for (size_t i = 0; i < cb.size(); ++i) {
    cb[i] = static_cast<uint8_t>(100 + 3 * i);
    cr[i] = static_cast<uint8_t>(200 - 5 * i);
  }
  Dav1dPicture picture{};
  picture.p.w = w;
  picture.p.h = h;
  picture.p.bpc = 8;
  picture.p.layout = DAV1D_PIXEL_LAYOUT_I420;
  picture.data[0] = luma.data();
  picture.data[1] = cb.data();
  picture.data[2] = cr.data();
  picture.stride[0] = 16;
  picture.stride[1] = 8;

  movietest::CpuTexture big(12, 8);
  ASSERT_EQ(movieConvertPicture(&picture, big.handle()), 1);
  for (int32_t yy = 0; yy < h; ++yy) {
    for (int32_t x = 0; x < w; ++x) {
      ASSERT_EQ(big.at(x, yy), movieConvertPixel(luma[yy * 16 + x], cb[(yy / 2) * 8 + x / 2], cr[(yy / 2) * 8 + x / 2]));
    }
  }
  EXPECT_EQ(big.at(10, 0), 0xCDCDCDCDu) << "columns past the picture untouched";
  EXPECT_EQ(big.at(0, 6), 0xCDCDCDCDu) << "rows past the picture untouched";
  EXPECT_TRUE(big.guardsIntact());

  movietest::CpuTexture small(4, 3);
  ASSERT_EQ(movieConvertPicture(&picture, small.handle()), 1);
  // The last texel of the small texture uses luma[35] = 51, cb[9] = 127 and cr[9] = 155.
  EXPECT_EQ(small.at(3, 2), movieConvertPixel(luma[2 * 16 + 3], cb[8 + 1], cr[8 + 1]));
  EXPECT_TRUE(small.guardsIntact());

  picture.p.layout = DAV1D_PIXEL_LAYOUT_I444;
  movietest::CpuTexture other(12, 8);
  EXPECT_EQ(movieConvertPicture(&picture, other.handle()), 0);
  picture.p.layout = DAV1D_PIXEL_LAYOUT_I420;
  picture.p.bpc = 10;
  EXPECT_EQ(movieConvertPicture(&picture, other.handle()), 0);
  EXPECT_TRUE(other.untouched());
  // A refused format must be turned down before the texture is locked.
  EXPECT_EQ(other.locks, 0);
  // Back to a valid picture, so the null texture is the sole reason for the next refusal.
  picture.p.bpc = 8;
  EXPECT_EQ(movieConvertPicture(&picture, nullptr), 0);
  movieSetTextureOps(nullptr);
  EXPECT_EQ(movieConvertPicture(&picture, other.handle()), 0) << "no seam installed";
}

} // namespace
