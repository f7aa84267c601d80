// Picture conversion: 8-bit 4:2:0 to 32-bit texels 0xFFRRGGBB, by the formula in single
// precision. The fast path (SSE2, 8 texels a step) performs the very same float
// operations in the same order, so it equals the scalar form for every (Y, U, V); the
// test of all 2^24 inputs pins that.

#include <emmintrin.h>

#include <cstring>

#include "media/movie/movie_internal.h"

namespace {

// Both functions are null until movieSetTextureOps installs them; movieConvertPicture returns 0
// until then.
MovieTextureOps g_ops;

// With neutral chroma (128), luma 16 gives 0 and luma 235 gives 254, since 1.164 x 219 = 254.9 is
// truncated.
constexpr float kLuma = 1.164f;
constexpr float kRedV = 1.596f;
constexpr float kGreenV = 0.813f;
constexpr float kGreenU = 0.391f;
constexpr float kBlueU = 2.018f;

// Clamps before the cast, because converting a negative float to an unsigned integer is undefined.
uint32_t channel(float x) {
  if (x < 0.0f) x = 0.0f;
  if (x > 255.0f) x = 255.0f;
  return static_cast<uint32_t>(x);
}

// Four texels from four luma values and their chroma (already spread to four lanes).
__m128i convert4(__m128i y, __m128i u, __m128i v) {
  const __m128 k16 = _mm_set1_ps(16.0f), k128 = _mm_set1_ps(128.0f);
  const __m128 zero = _mm_setzero_ps(), k255 = _mm_set1_ps(255.0f);
  // Small integers are exact in a float, so subtracting 16 after the conversion equals the integer
  // subtraction in movieConvertPixel. Change the two functions together: another order of
  // operations may round differently.
  const __m128 yp = _mm_mul_ps(_mm_set1_ps(kLuma), _mm_sub_ps(_mm_cvtepi32_ps(y), k16));
  const __m128 uf = _mm_sub_ps(_mm_cvtepi32_ps(u), k128);
  const __m128 vf = _mm_sub_ps(_mm_cvtepi32_ps(v), k128);
  __m128 r = _mm_add_ps(yp, _mm_mul_ps(_mm_set1_ps(kRedV), vf));
  __m128 g = _mm_sub_ps(_mm_sub_ps(yp, _mm_mul_ps(_mm_set1_ps(kGreenV), vf)), _mm_mul_ps(_mm_set1_ps(kGreenU), uf));
  __m128 b = _mm_add_ps(yp, _mm_mul_ps(_mm_set1_ps(kBlueU), uf));
  // The clamp keeps each channel within 8 bits; otherwise the shifts and the OR below would spill
  // into its neighbours.
  r = _mm_min_ps(_mm_max_ps(r, zero), k255);
  g = _mm_min_ps(_mm_max_ps(g, zero), k255);
  b = _mm_min_ps(_mm_max_ps(b, zero), k255);
  // The truncating conversion matches the cast in channel(); the rounding one would give other
  // values.
  const __m128i ri = _mm_slli_epi32(_mm_cvttps_epi32(r), 16);
  const __m128i gi = _mm_slli_epi32(_mm_cvttps_epi32(g), 8);
  const __m128i bi = _mm_cvttps_epi32(b);
  return _mm_or_si128(_mm_or_si128(ri, gi), _mm_or_si128(bi, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
}

} // namespace

// Example: Y 81, U 90, V 240 gives about r 254.4, g -0.5 and b -1.0, which clamp and truncate to
// 0xFFFE0000.
uint32_t movieConvertPixel(uint8_t y, uint8_t u, uint8_t v) {
  const float yp = kLuma * static_cast<float>(y - 16);
  const float uf = static_cast<float>(u - 128);
  const float vf = static_cast<float>(v - 128);
  const float r = yp + kRedV * vf;
  const float g = yp - kGreenV * vf - kGreenU * uf;
  const float b = yp + kBlueU * uf;
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Texels 0 and 1 share chroma sample 0, 2 and 3 share sample 1. An odd width of 5 reads 3 chroma
// samples.
void movieConvertRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) out[x] = movieConvertPixel(y[x], u[x / 2], v[x / 2]);
}

void movieConvertRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int32_t width) {
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  // Runs only while 8 whole texels remain, so a step reads exactly 8 luma and 4 bytes of each
  // chroma row, never past the width. Width 20 takes two steps and leaves 4 texels to the loop at
  // the end.
  for (; x + 8 <= width; x += 8) {
    const __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero);
    uint32_t u4, v4;
    // Copied bytewise because the chroma pointer need not be aligned for a 32-bit read.
    std::memcpy(&u4, u + x / 2, 4);
    std::memcpy(&v4, v + x / 2, 4);
    __m128i uw = _mm_cvtsi32_si128(static_cast<int>(u4));
    __m128i vw = _mm_cvtsi32_si128(static_cast<int>(v4));
    // Each chroma sample serves two neighbouring texels.
    uw = _mm_unpacklo_epi8(_mm_unpacklo_epi8(uw, uw), zero);
    vw = _mm_unpacklo_epi8(_mm_unpacklo_epi8(vw, vw), zero);
    const __m128i lo = convert4(_mm_unpacklo_epi16(y16, zero), _mm_unpacklo_epi16(uw, zero), _mm_unpacklo_epi16(vw, zero));
    const __m128i hi = convert4(_mm_unpackhi_epi16(y16, zero), _mm_unpackhi_epi16(uw, zero), _mm_unpackhi_epi16(vw, zero));
    // Unaligned stores, since a row start is not known to lie on a 16-byte boundary.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), hi);
  }
  // x is a multiple of 8 here, so x / 2 continues the chroma pairing without a shift.
  for (; x < width; ++x) out[x] = movieConvertPixel(y[x], u[x / 2], v[x / 2]);
}

void movieConvertInto(const Dav1dPicture* picture, const MovieTextureMapping& mapping) {
  // The smaller size wins on each axis: the picture is cut, not scaled, and texels beyond it keep
  // their content.
  const uint32_t rows = static_cast<uint32_t>(picture->p.h) < mapping.height ? static_cast<uint32_t>(picture->p.h) : mapping.height;
  const uint32_t cols = static_cast<uint32_t>(picture->p.w) < mapping.width ? static_cast<uint32_t>(picture->p.w) : mapping.width;
  // Rounds down to whole texels, for example 1283 to 1280, so each row pointer steps by a multiple
  // of 4 bytes.
  const size_t pitch = mapping.pitch & ~3u;
  const auto* luma = static_cast<const uint8_t*>(picture->data[0]);
  const auto* cb = static_cast<const uint8_t*>(picture->data[1]);
  const auto* cr = static_cast<const uint8_t*>(picture->data[2]);
  // Strides are signed, so the row is cast to ptrdiff_t before multiplying. Both chroma planes
  // share the second stride.
  const ptrdiff_t lumaStride = picture->stride[0], chromaStride = picture->stride[1];
  for (uint32_t row = 0; row < rows; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(mapping.texels + row * pitch);
    // Chroma has half the rows: rows 6 and 7 both read chroma row 3.
    movieConvertRow(luma + static_cast<ptrdiff_t>(row) * lumaStride, cb + static_cast<ptrdiff_t>(row / 2) * chromaStride,
                    cr + static_cast<ptrdiff_t>(row / 2) * chromaStride, out, static_cast<int32_t>(cols));
  }
}

int32_t movieConvertPicture(const Dav1dPicture* picture, ClTexture* texture) {
  if (!picture || !texture || !g_ops.lock || !g_ops.unlock) return 0;
  // Refused before the lock, because the row code reads one byte per sample and chroma halved both
  // ways.
  if (picture->p.bpc != 8 || picture->p.layout != DAV1D_PIXEL_LAYOUT_I420) return 0;
  MovieTextureMapping mapping;
  // A failed lock returns without unlocking; a successful one is always matched by the unlock
  // below, even when it gave no texels.
  if (!g_ops.lock(texture, &mapping)) return 0;
  if (mapping.texels) movieConvertInto(picture, mapping);
  g_ops.unlock(texture);
  return mapping.texels ? 1 : 0;
}

void movieSetTextureOps(const MovieTextureOps* ops) { g_ops = ops ? *ops : MovieTextureOps{}; }
