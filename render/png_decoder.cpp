// PNG decoding: header and chunk checks, IDAT gathering, inflation into a scanline buffer
// of exactly the size the image needs, unfiltering in place and conversion to RGBA.
//
// Order: readHeader (fixed IHDR fields, sizes capped) -> walkChunks (every chunk checked,
// palette and key taken, IDAT bytes summed) -> nothing has been allocated until here ->
// the scanline buffer and, for several IDAT chunks, one buffer of their data ->
// pngInflateZlib -> per pass and row: unfilter, then convert into the RGBA block. Any
// failure frees every block, so the caller sees either a whole image or none.

#include "render/png_decoder_internal.h"

#include <emmintrin.h> // SSE2, part of every x86-64

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/debug/assert.h"
#include "foundation/memory/heap.h"

// [SECTION] Pixel holder

ClPngPixels& ClPngPixels::operator=(ClPngPixels&& other) noexcept {
  // Without this test a self-move would free the block and then keep nothing. Otherwise the old
  // block is freed first and the source is emptied, so the block has one owner.
  if (this != &other) {
    reset();
    m_data = other.m_data;
    m_size = other.m_size;
    other.m_data = nullptr;
    other.m_size = 0;
  }
  return *this;
}

void ClPngPixels::reset() {
  heapFree(HEAP_SYSTEM_SLOW, m_data);
  m_data = nullptr;
  m_size = 0;
}

// Takes ownership. The block must come from HEAP_SYSTEM_SLOW, where reset frees it, and must not
// be the one already held, which reset would free first. A null block is stored with size 0.
void ClPngPixels::adopt(uint8_t* block, size_t size) {
  reset();
  m_data = block;
  m_size = block ? size : 0;
}

namespace {

std::atomic<uint64_t> g_allocations{0};

// A working block of heap 4, freed on every way out.
class ClWorkBlock {
public:
  ClWorkBlock() = default;
  ~ClWorkBlock() { heapFree(HEAP_SYSTEM_SLOW, m_data); }
  ClWorkBlock(const ClWorkBlock&) = delete;
  ClWorkBlock& operator=(const ClWorkBlock&) = delete;
  // Call once per object: a second call would replace the pointer without freeing the first block.
  // The counter goes up before the result is known, so it counts failed attempts too.
  bool allocate(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    m_data = static_cast<uint8_t*>(heapAlloc(HEAP_SYSTEM_SLOW, size));
    return m_data != nullptr;
  }
  uint8_t* data() const { return m_data; }
  // Hands the block to the caller; the destructor no longer frees it.
  uint8_t* release() {
    uint8_t* p = m_data;
    m_data = nullptr;
    return p;
  }

private:
  uint8_t* m_data = nullptr;
};

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Enough to read d[28], the interlace byte and the last one readHeader touches. A file of 29 to 32
// bytes passes that test and fails walkChunks' first bounds check instead.
constexpr size_t kMinFileBytes = 29;
constexpr size_t kFirstChunk = 33; // signature, IHDR length, type, 13 bytes, CRC
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

constexpr uint32_t PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_GREY_ALPHA = 4, PNG_RGBA = 6;

// Each byte is widened before the shift, since a byte of 128 or more shifted by 24 would not fit a
// signed int. The bytes 00 00 05 00 give 1280.
inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
inline bool isType(const uint8_t* t, const char (&name)[5]) { return std::memcmp(t, name, 4) == 0; }

// Meaningful only after readHeader returned PNG_OK. bitsPerPixel then runs from 1 (1-bit grey) to
// 64 (16-bit RGBA).
struct Header {
  uint32_t width;
  uint32_t height;
  uint32_t depth;
  uint32_t colourType;
  bool interlaced;
  uint32_t bitsPerPixel;
};

// Palette entries from paletteSize on are never written, and key is set only when hasKey is true,
// so readers must test those first. lastIdat is the whole compressed stream when idatNonEmpty is
// 1.
struct Chunks {
  uint8_t palette[256 * 4]; // RGBA
  uint32_t paletteSize;
  bool hasKey;
  uint32_t key[3]; // grey, or R G B, at the file's bit depth
  size_t idatBytes;
  uint32_t idatNonEmpty;
  const uint8_t* lastIdat; // the data of the last non-empty IDAT
};

// [SECTION] Header and chunks

int32_t readHeader(const uint8_t* d, size_t size, Header* h) {
  // The length comes first because every read below uses a fixed offset.
  if (size < kMinFileBytes) return PNG_ERROR_FILE_SHORT;
  if (std::memcmp(d, kSignature, sizeof kSignature) != 0) return PNG_ERROR_SIGNATURE;
  if (!isType(d + 12, "IHDR")) return PNG_ERROR_NO_IHDR;
  h->width = be32(d + 16);
  h->height = be32(d + 20);
  h->depth = d[24];
  h->colourType = d[25];
  uint32_t channels = 0;
  bool depthOk = false;
  switch (h->colourType) {
  case PNG_GREY:
    channels = 1;
    depthOk = h->depth == 1 || h->depth == 2 || h->depth == 4 || h->depth == 8 || h->depth == 16;
    break;
  case PNG_PALETTE:
    channels = 1;
    depthOk = h->depth == 1 || h->depth == 2 || h->depth == 4 || h->depth == 8;
    break;
  case PNG_RGB:
  case PNG_GREY_ALPHA:
  case PNG_RGBA:
    channels = h->colourType == PNG_RGB ? 3 : h->colourType == PNG_RGBA ? 4 : 2;
    depthOk = h->depth == 8 || h->depth == 16;
    break;
  default:
    return PNG_ERROR_COLOUR_TYPE;
  }
  if (!depthOk) return PNG_ERROR_BIT_DEPTH;
  if (d[26] != 0) return PNG_ERROR_COMPRESSION_METHOD;
  if (d[27] != 0) return PNG_ERROR_FILTER_METHOD;
  if (d[28] > 1) return PNG_ERROR_INTERLACE_METHOD;
  h->interlaced = d[28] == 1;
  // Samples per pixel times bits per sample: 16-bit RGB gives 48, 4-bit palette gives 4.
  h->bitsPerPixel = channels * h->depth;
  if (h->width == 0 || h->height == 0) return PNG_ERROR_ZERO_SIZE;
  // The sides are capped before the product: two arbitrary 32-bit sides times 4 could overflow
  // even 64 bits. The second limit is on the area, which is computed in 64 bits.
  if (h->width > PNG_MAX_SIDE || h->height > PNG_MAX_SIDE) return PNG_ERROR_TOO_LARGE;
  if (uint64_t(h->width) * h->height * 4 > PNG_MAX_PIXEL_BYTES) return PNG_ERROR_TOO_LARGE;
  return PNG_OK;
}

int32_t walkChunks(const uint8_t* d, size_t size, const Header& h, Chunks* c) {
  c->paletteSize = 0;
  c->hasKey = false;
  c->idatBytes = 0;
  c->idatNonEmpty = 0;
  c->lastIdat = nullptr;
  size_t pos = kFirstChunk;
  for (;;) {
    // pos > size is tested first, as the unsigned subtraction would wrap otherwise. Eight bytes
    // are the chunk's length and type.
    if (pos > size || size - pos < 8) return PNG_ERROR_CHUNK_HEADER_PAST_END;
    const uint32_t length = be32(d + pos);
    const uint8_t* type = d + pos + 4;
    if (length > kMaxChunkLength) return PNG_ERROR_CHUNK_LENGTH;
    // Compared by subtraction, so a huge length cannot wrap a sum; the line above guarantees that
    // size - pos - 8 is not negative.
    if (length > size - pos - 8) return PNG_ERROR_CHUNK_DATA_PAST_END;
    const uint8_t* body = d + pos + 8;
    // Length, type and CRC take 12 bytes: a chunk at 33 with 100 data bytes puts the next at 145.
    // If the CRC is cut off, pos may pass the end by up to 4, which the check at the top of the
    // loop catches.
    pos += size_t(12) + length; // the CRC is not read

    if (isType(type, "IDAT")) {
      // Chunks do not overlap, so this sum stays below the file size.
      c->idatBytes += length;
      // Empty IDAT chunks are left out of the count, so they neither force a gathering buffer nor
      // replace lastIdat.
      if (length) {
        ++c->idatNonEmpty;
        c->lastIdat = body;
      }
    } else if (isType(type, "PLTE")) {
      const uint32_t entries = length / 3;
      // Keeps the writes below inside the 256-entry table.
      if (entries > 256) return PNG_ERROR_PALETTE_SIZE;
      for (uint32_t i = 0; i < entries; ++i) {
        c->palette[i * 4 + 0] = body[i * 3 + 0];
        c->palette[i * 4 + 1] = body[i * 3 + 1];
        c->palette[i * 4 + 2] = body[i * 3 + 2];
        // Opaque unless a later tRNS says otherwise; a tRNS shorter than the palette leaves the
        // remaining entries at 255.
        c->palette[i * 4 + 3] = 255;
      }
      c->paletteSize = entries;
    } else if (isType(type, "tRNS")) {
      if (h.colourType == PNG_PALETTE) {
        // Also enforces the order: before any PLTE, paletteSize is 0 and a non-empty tRNS is
        // refused.
        if (length > c->paletteSize) return PNG_ERROR_TRNS_PALETTE;
        for (uint32_t i = 0; i < length; ++i) c->palette[i * 4 + 3] = body[i];
      } else if (h.colourType == PNG_GREY) {
        if (length != 2) return PNG_ERROR_TRNS_GREY;
        // Kept as the raw sample value, because convertRow compares it before any scaling to 8
        // bits.
        c->key[0] = be16(body);
        c->hasKey = true;
      } else if (h.colourType == PNG_RGB) {
        if (length != 6) return PNG_ERROR_TRNS_RGB;
        for (int i = 0; i < 3; ++i) c->key[i] = be16(body + 2 * i);
        c->hasKey = true;
      } else {
        return PNG_ERROR_TRNS_ALPHA;
      }
    } else if (isType(type, "IEND")) {
      // PNG_OK therefore means at least one non-empty IDAT, so decode has a stream to inflate.
      // Bytes after IEND are not looked at.
      return c->idatBytes ? PNG_OK : PNG_ERROR_NO_DATA;
    } else if (!(type[0] >= 'a' && type[0] <= 'z')) {
      // A lower-case first letter marks a chunk a decoder may skip, such as gAMA. Any other
      // unknown type is refused, and so is a second IHDR.
      return PNG_ERROR_CRITICAL_CHUNK;
    }
  }
}

// Copies the data of every IDAT chunk (the walk already checked each) into dst.
void gatherIdat(const uint8_t* d, uint8_t* dst) {
  // Has no bounds checks of its own: it may run only after walkChunks returned PNG_OK on the same
  // data, and dst must hold idatBytes.
  size_t pos = kFirstChunk;
  for (;;) {
    const uint32_t length = be32(d + pos);
    const uint8_t* type = d + pos + 4;
    if (isType(type, "IEND")) return;
    if (isType(type, "IDAT") && length) {
      std::memcpy(dst, d + pos + 8, length);
      dst += length;
    }
    pos += size_t(12) + length;
  }
}

// [SECTION] Unfiltering

inline uint8_t paeth(int a, int b, int c) {
  // The predictor is a + b - c, and its distances to a, b and c reduce to these three. With a =
  // 10, b = 20, c = 12 they are 8, 2 and 6, so b is taken. The tie order a, b, c is part of the
  // format and must stay.
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Average and Paeth for 3- and 4-byte pixels, one pixel per step in 16-bit SSE2 lanes
// (the left neighbour makes each pixel depend on the one before, so pixels cannot run in
// parallel, but their channels can). Needs a row above; x86-64 always has SSE2.
template <uint32_t B>
void unfilterPixelsSse2(uint8_t* cur, const uint8_t* prev, size_t n, uint32_t type) {
  static_assert(B == 3 || B == 4, "3- or 4-byte pixels");
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  auto load = [&](const uint8_t* p) {
    // Copies exactly B bytes, so the last 3-byte pixel of a row reads nothing past it.
    int32_t v = 0;
    std::memcpy(&v, p, B);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
  };
  // The neighbours left of the row count as 0, which gives the first pixel the same result as the
  // scalar loops.
  __m128i a = zero; // left, 16-bit lanes
  __m128i c = zero; // upper left
  for (size_t i = 0; i + B <= n; i += B) {
    const __m128i b = load(prev + i);
    const __m128i x = load(cur + i);
    __m128i pred;
    if (type == 3) {
      // The 16-bit lanes keep the carry: 200 + 100 = 300 halves to 150, where byte lanes would
      // have wrapped to 44 first.
      pred = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
    } else {
      // pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|; a wins ties, then b.
      const __m128i bc = _mm_sub_epi16(b, c);
      const __m128i ac = _mm_sub_epi16(a, c);
      // (b - c) + (a - c) equals a + b - 2c, which saves a separate computation.
      const __m128i sum = _mm_add_epi16(bc, ac);
      // The larger of x and -x is the absolute value; SSE2 has no instruction for it.
      const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
      const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
      const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
      const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
      // The masks are all ones or all zeros per lane, so each channel picks its own neighbour
      // without a branch. b and c are settled first, then a overrides both.
      const __m128i takeA = _mm_cmpeq_epi16(pa, least);
      const __m128i takeB = _mm_cmpeq_epi16(pb, least);
      const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
      pred = _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bOrC));
    }
    // Filter sums are modulo 256: 200 + 100 must give 44. Without the mask, the saturating pack
    // below would turn 300 into 255.
    a = _mm_and_si128(_mm_add_epi16(x, pred), lowByte);
    c = b;
    const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(a, zero));
    // Writes only B bytes; a fourth byte at the end of a 3-byte row would overwrite the next row's
    // filter byte.
    std::memcpy(cur + i, &out, B);
  }
}

// Unfilters one row of n bytes in place; prev is the unfiltered row above, or null for
// the first row of a pass (a row of zeros). B is the filter unit (bytes per pixel, at
// least 1).
template <uint32_t B>
void unfilterRow(uint8_t* cur, const uint8_t* prev, size_t n, uint32_t type) {
  // The vector version reads the row above, so the first row of a pass goes through the scalar
  // code.
  if constexpr (B == 3 || B == 4) {
    if (prev && (type == 3 || type == 4)) {
      unfilterPixelsSse2<B>(cur, prev, n, type);
      return;
    }
  }
  switch (type) {
  case 1:
    // The first B bytes have no left neighbour and are already final. The loop must run forwards,
    // since each byte needs the finished one B before it.
    for (size_t i = B; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + cur[i - B]);
    break;
  case 2:
    if (prev)
      for (size_t i = 0; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + prev[i]);
    break;
  case 3:
    if (prev) {
      for (size_t i = 0; i < B && i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + (prev[i] >> 1));
      // The sum is computed as int, so the ninth bit survives until the shift.
      for (size_t i = B; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + ((cur[i - B] + prev[i]) >> 1));
    } else {
      for (size_t i = B; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + (cur[i - B] >> 1));
    }
    break;
  case 4:
    if (prev) {
      // With left and upper-left 0, Paeth always chooses the byte above, so the call is spared.
      for (size_t i = 0; i < B && i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + prev[i]);
      for (size_t i = B; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + paeth(cur[i - B], prev[i], prev[i - B]));
    } else {
      // Above and upper-left are 0: the predictor is the left byte.
      for (size_t i = B; i < n; ++i) cur[i] = static_cast<uint8_t>(cur[i] + cur[i - B]);
    }
    break;
  default:
    // Type 0 stores the bytes unfiltered, so nothing changes.
    break;
  }
}

using UnfilterFn = void (*)(uint8_t*, const uint8_t*, size_t, uint32_t);

// Filters work on whole bytes: pixels below 8 bits use the byte before as their left neighbour,
// and 48-bit pixels use the one 6 bytes back.
UnfilterFn unfilterFor(uint32_t bitsPerPixel) {
  switch (bitsPerPixel <= 8 ? 1 : bitsPerPixel / 8) {
  case 2: return unfilterRow<2>;
  case 3: return unfilterRow<3>;
  case 4: return unfilterRow<4>;
  case 6: return unfilterRow<6>;
  case 8: return unfilterRow<8>;
  default: return unfilterRow<1>;
  }
}

// [SECTION] Conversion to RGBA

struct RowTarget {
  uint8_t* dst;   // the first output pixel of the row
  size_t step;    // bytes between the row's output pixels
  uint32_t count; // pixels
};

inline void put(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

// The raw sample i of a row of 1-, 2- or 4-bit samples, most significant bits first.
inline uint32_t packedSample(const uint8_t* src, uint32_t i, uint32_t depth) {
  // With depth 2 and i = 5, bit is 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
  const uint32_t bit = i * depth;
  return (src[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
}

// Needs an unfiltered row. 16-bit samples are big-endian and keep only their high byte, hence the
// even source offsets. A palette error can leave the row half written; decode then drops the whole
// image.
int32_t convertRow(const uint8_t* src, const RowTarget& t, const Header& h, const Chunks& c) {
  uint8_t* dst = t.dst;
  const uint32_t n = t.count;
  const size_t step = t.step;
  switch (h.colourType) {
  case PNG_RGBA:
    if (h.depth == 8) {
      // Output pixels are adjacent for a plain image and for the last interlace pass, so the row
      // can be copied in one go.
      if (step == 4) {
        std::memcpy(dst, src, size_t(n) * 4);
      } else {
        for (uint32_t i = 0; i < n; ++i, dst += step, src += 4) std::memcpy(dst, src, 4);
      }
    } else {
      for (uint32_t i = 0; i < n; ++i, dst += step, src += 8) put(dst, src[0], src[2], src[4], src[6]);
    }
    return PNG_OK;
  case PNG_GREY_ALPHA:
    if (h.depth == 8) {
      for (uint32_t i = 0; i < n; ++i, dst += step, src += 2) put(dst, src[0], src[0], src[0], src[1]);
    } else {
      for (uint32_t i = 0; i < n; ++i, dst += step, src += 4) put(dst, src[0], src[0], src[0], src[2]);
    }
    return PNG_OK;
  case PNG_RGB:
    if (h.depth == 8) {
      if (!c.hasKey) {
        for (uint32_t i = 0; i < n; ++i, dst += step, src += 3) put(dst, src[0], src[1], src[2], 255);
      } else {
        for (uint32_t i = 0; i < n; ++i, dst += step, src += 3) {
          // The key is 16 bits wide, so one above 255 matches no 8-bit sample.
          const bool keyed = src[0] == c.key[0] && src[1] == c.key[1] && src[2] == c.key[2];
          put(dst, src[0], src[1], src[2], keyed ? 0 : 255);
        }
      }
    } else {
      for (uint32_t i = 0; i < n; ++i, dst += step, src += 6) {
        // All 16 bits are compared before the low bytes are dropped: with a key sample of 0x1200,
        // 0x1234 stays opaque although both become 0x12.
        const bool keyed = c.hasKey && be16(src) == c.key[0] && be16(src + 2) == c.key[1] && be16(src + 4) == c.key[2];
        put(dst, src[0], src[2], src[4], keyed ? 0 : 255);
      }
    }
    return PNG_OK;
  case PNG_GREY:
    if (h.depth == 16) {
      for (uint32_t i = 0; i < n; ++i, dst += step, src += 2) {
        const bool keyed = c.hasKey && be16(src) == c.key[0];
        put(dst, src[0], src[0], src[0], keyed ? 0 : 255);
      }
    } else if (h.depth == 8) {
      for (uint32_t i = 0; i < n; ++i, dst += step, ++src) {
        const bool keyed = c.hasKey && src[0] == c.key[0];
        put(dst, src[0], src[0], src[0], keyed ? 0 : 255);
      }
    } else {
      // Gives 255, 85 and 17, so the largest sample always reaches 255; a 2-bit sample of 2
      // becomes 170.
      const uint32_t scale = 255 / ((1u << h.depth) - 1); // exact for 1, 2 and 4 bits
      for (uint32_t i = 0; i < n; ++i, dst += step) {
        const uint32_t s = packedSample(src, i, h.depth);
        const uint8_t g = static_cast<uint8_t>(s * scale);
        put(dst, g, g, g, c.hasKey && s == c.key[0] ? 0 : 255);
      }
    }
    return PNG_OK;
  case PNG_PALETTE:
    if (h.depth == 8) {
      for (uint32_t i = 0; i < n; ++i, dst += step) {
        const uint32_t index = src[i];
        // Tested before the copy because entries past paletteSize hold no data. In the packed case
        // below, a 2-bit index of 3 with three palette entries is refused the same way.
        if (index >= c.paletteSize) return PNG_ERROR_PALETTE_INDEX;
        std::memcpy(dst, c.palette + index * 4, 4);
      }
    } else {
      for (uint32_t i = 0; i < n; ++i, dst += step) {
        const uint32_t index = packedSample(src, i, h.depth);
        if (index >= c.paletteSize) return PNG_ERROR_PALETTE_INDEX_PACKED;
        std::memcpy(dst, c.palette + index * 4, 4);
      }
    }
    return PNG_OK;
  default:
    return PNG_ERROR_COLOUR_TYPE; // readHeader refused it already
  }
}

// [SECTION] Decode

int32_t decode(ClPngPixels* outPixels, uint32_t* outWidth, uint32_t* outHeight, const uint8_t* d, size_t size) {
  Header h;
  int32_t result = readHeader(d, size, &h);
  if (result != PNG_OK) return result;
  Chunks c;
  result = walkChunks(d, size, h, &c);
  if (result != PNG_OK) return result;

  const uint64_t rawBytes = pngScanlineBytes(h.width, h.height, h.interlaced, h.bitsPerPixel);
  ClWorkBlock raw;
  if (!raw.allocate(static_cast<size_t>(rawBytes))) return PNG_ERROR_NO_MEMORY;
  {
    // One non-empty IDAT (the usual case) is inflated where it lies.
    ClWorkBlock gathered;
    const uint8_t* stream = c.lastIdat;
    if (c.idatNonEmpty > 1) {
      // The gathered copy lives only in this scope, so it is freed before the pixel block is
      // allocated.
      if (!gathered.allocate(c.idatBytes)) return PNG_ERROR_NO_MEMORY;
      gatherIdat(d, gathered.data());
      stream = gathered.data();
    }
    result = pngInflateZlib(raw.data(), static_cast<size_t>(rawBytes), stream, c.idatBytes);
    if (result != PNG_OK) return result;
  }

  const uint64_t pixelBytes = uint64_t(h.width) * h.height * 4;
  ClWorkBlock pixels;
  if (!pixels.allocate(static_cast<size_t>(pixelBytes))) return PNG_ERROR_NO_MEMORY;

  PngPass passes[7];
  const int32_t passCount = pngPasses(h.width, h.height, h.interlaced, passes);
  const UnfilterFn unfilter = unfilterFor(h.bitsPerPixel);
  const size_t outRow = size_t(h.width) * 4;
  // The loop moves through the buffer without checking its end. That holds because
  // pngScanlineBytes sums the same passes with the same row formula; change both together.
  uint8_t* row = raw.data();
  for (int32_t p = 0; p < passCount; ++p) {
    const PngPass& pass = passes[p];
    // An empty pass has no filter bytes in the stream either: in an interlaced 1 x 1 image only
    // the first pass has data.
    if (!pass.width || !pass.height) continue;
    const size_t rowBytes = (size_t(pass.width) * h.bitsPerPixel + 7) / 8;
    // Each pass is filtered as an image of its own, so its first row has no row above.
    const uint8_t* prev = nullptr;
    for (uint32_t y = 0; y < pass.height; ++y) {
      const uint32_t filter = row[0];
      // Must be caught here, since unfilterRow would leave an unknown type unchanged without
      // reporting it.
      if (filter > 4) return PNG_ERROR_FILTER_TYPE;
      uint8_t* cur = row + 1;
      unfilter(cur, prev, rowBytes, filter);
      // Spreads the pass over the full image. For a 16-wide image, row y = 1 of the second pass
      // (x0 4, dx and dy 8) starts at 8 x 64 + 4 x 4 = 528 and steps by 32 bytes.
      const RowTarget target{pixels.data() + (size_t(pass.y0) + size_t(y) * pass.dy) * outRow + size_t(pass.x0) * 4,
                             size_t(pass.dx) * 4, pass.width};
      result = convertRow(cur, target, h, c);
      if (result != PNG_OK) return result;
      // Must point at the unfiltered bytes, which is why rows are undone in place and top to
      // bottom.
      prev = cur;
      row = cur + rowBytes;
    }
  }

  // The outputs are set only here, after the last row has converted; on an earlier return the work
  // blocks free themselves.
  outPixels->adopt(pixels.release(), static_cast<size_t>(pixelBytes));
  *outWidth = h.width;
  *outHeight = h.height;
  return PNG_OK;
}

} // namespace

// [SECTION] Public entry points

uint64_t pngDebugAllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

// Returns how many entries of passes were filled; a plain image writes only the first.
int32_t pngPasses(uint32_t w, uint32_t h, bool interlaced, PngPass passes[7]) {
  if (!interlaced) {
    passes[0] = PngPass{0, 0, 1, 1, w, h};
    return 1;
  }
  static constexpr uint32_t kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (int i = 0; i < 7; ++i) {
    const uint32_t x0 = kAdam7[i][0], y0 = kAdam7[i][1], dx = kAdam7[i][2], dy = kAdam7[i][3];
    // Rounds up: for w = 10 the second pass has (10 - 4 + 7) / 8 = 1 column. The w > x0 test stops
    // the unsigned subtraction from wrapping on narrow images.
    const uint32_t pw = w > x0 ? (w - x0 + dx - 1) / dx : 0;
    const uint32_t ph = h > y0 ? (h - y0 + dy - 1) / dy : 0;
    passes[i] = PngPass{x0, y0, dx, dy, pw, ph};
  }
  return 7;
}

uint64_t pngScanlineBytes(uint32_t w, uint32_t h, bool interlaced, uint32_t bitsPerPixel) {
  PngPass passes[7];
  const int32_t count = pngPasses(w, h, interlaced, passes);
  uint64_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!passes[i].width || !passes[i].height) continue;
    // One filter byte plus the row rounded up to whole bytes: 10 pixels of 1 bit take 1 + 2 = 3.
    // Empty passes are skipped above, or a pass without columns would still add its filter bytes.
    total += uint64_t(passes[i].height) * (1 + (uint64_t(passes[i].width) * bitsPerPixel + 7) / 8);
  }
  return total;
}

int32_t pngDecode(ClPngPixels* outPixels, uint32_t* outWidth, uint32_t* outHeight, const void* data, size_t size) {
  PM_ASSERT(outPixels && outWidth && outHeight && "pngDecode needs all three outputs");
  PM_ASSERT((data || size == 0) && "pngDecode got a null buffer with a size");
  if (!outPixels || !outWidth || !outHeight) return PNG_ERROR_FILE_SHORT;
  // Any earlier image is freed even if the decode then fails, so data must not point into the
  // block outPixels holds.
  outPixels->reset();
  *outWidth = 0;
  *outHeight = 0;
  // A null buffer then takes the ordinary path and returns PNG_ERROR_FILE_SHORT without being
  // read.
  if (!data) size = 0;
  return decode(outPixels, outWidth, outHeight, static_cast<const uint8_t*>(data), size);
}
