// The tests' PNG generator (see png_writer.h).
#include "tests/render/png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace pngtest {

namespace {

// Stores the most significant byte first, the order PNG lengths, CRCs and sizes and the zlib
// Adler-32 use: 0x01020304 becomes 01 02 03 04.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// An 8-bit value of a sample as a decoder shows it.
uint8_t to8(uint32_t sample, int depth) {
  // A 16-bit sample keeps its high byte and drops the low one without rounding, so 0x12FF shows as
  // 0x12.
  if (depth == 16) return static_cast<uint8_t>(sample >> 8);
  if (depth == 8) return static_cast<uint8_t>(sample);
  // Stretches the depth's range over 0-255, with the maximum landing exactly on 255: at depth 2
  // the sample 2 gives 2 * 255 / 3 = 170, at depth 4 the sample 7 gives 119.
  return static_cast<uint8_t>(sample * 255u / ((1u << depth) - 1u));
}

// Colours of a colour type 3 image, three bytes per entry. `alpha` may hold fewer entries than
// `rgb`; the missing ones count as opaque.
struct Palette {
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> alpha; // tRNS entries
};

// Packs one row of pixels (their samples, channel-interleaved) into scanline bytes.
std::vector<uint8_t> packRow(const std::vector<uint32_t>& samples, int depth) {
  std::vector<uint8_t> row;
  if (depth == 16) {
    for (uint32_t s : samples) {
      row.push_back(static_cast<uint8_t>(s >> 8));
      row.push_back(static_cast<uint8_t>(s));
    }
  } else if (depth == 8) {
    for (uint32_t s : samples) row.push_back(static_cast<uint8_t>(s));
  } else {
    const size_t bits = samples.size() * static_cast<size_t>(depth);
    // The row is rounded up to whole bytes and zeroed first, because samples are ORed in and the
    // unused low bits of the last byte must stay zero.
    row.assign((bits + 7) / 8, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
      const size_t bit = i * static_cast<size_t>(depth);
      // The first sample takes the highest bits of its byte. At depth 2 the samples 1, 2, 3 are
      // shifted by 6, 4 and 2 and give 0x6C.
      row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (samples[i] << (8 - depth - static_cast<int>(bit % 8))));
    }
  }
  return row;
}

int paethPredict(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // The order of the comparisons settles ties: a before b before c. A decoder breaks them the same
  // way, so a changed order would corrupt rows. With a = 8, b = 11, c = 10, p is 9 and the
  // distances are 1, 2, 1, so a wins over c.
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Filters `row` (unit = bytes per complete pixel, at least 1) against `prev` (empty for
// the first row of a pass).
std::vector<uint8_t> filterRow(const std::vector<uint8_t>& row, const std::vector<uint8_t>& prev, int type, size_t unit) {
  // Predictions read the unfiltered bytes of `row` and `prev`, never `out`, because a decoder
  // predicts from bytes it has already restored. A non-empty `prev` must be as long as `row`.
  std::vector<uint8_t> out(row.size());
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= unit ? row[i - unit] : 0;
    const int b = prev.empty() ? 0 : prev[i];
    const int c = (i >= unit && !prev.empty()) ? prev[i - unit] : 0;
    int pred = 0;
    switch (type) {
    case 1: pred = a; break;
    case 2: pred = b; break;
    // The sum is formed in int, so it does not wrap at 256: 200 and 100 average to 150.
    case 3: pred = (a + b) / 2; break;
    case 4: pred = paethPredict(a, b, c); break;
    default: break;
    }
    // The difference wraps modulo 256, and a decoder's addition wraps back: 5 - 10 is stored as
    // 251, and 251 + 10 gives 5 again.
    out[i] = static_cast<uint8_t>(row[i] - pred);
  }
  return out;
}

// Tries the five filters on the row and returns the one whose output has the smallest sum of
// magnitudes. It must get the same `prev` and `unit` as the filterRow call that follows it.
int chooseFilter(const std::vector<uint8_t>& row, const std::vector<uint8_t>& prev, size_t unit) {
  int best = 0;
  long bestSum = -1;
  for (int t = 0; t < 5; ++t) {
    long sum = 0;
    // Filtered bytes count as signed differences, so 251 adds 5 and not 251.
    for (uint8_t v : filterRow(row, prev, t, unit)) sum += std::abs(static_cast<int>(static_cast<int8_t>(v)));
    // A negative bestSum means nothing has been measured yet. The strict comparison gives ties to
    // the lowest filter number, so an all-zero row takes filter 0.
    if (bestSum < 0 || sum < bestSum) {
      bestSum = sum;
      best = t;
    }
  }
  return best;
}

} // namespace

int pngChannels(int colourType) {
  switch (colourType) {
  case 0: return 1;
  case 2: return 3;
  // A palette image has one channel, since its sample is an index and not a colour.
  case 3: return 1;
  case 4: return 2;
  case 6: return 4;
  default: return 0;
  }
}

// Draws the samples first and derives both the expected RGBA and the file from them, so neither
// depends on the other. The depth is taken as given; the caller must choose one that suits the
// colour type.
PngImage pngMake(const PngSpec& spec) {
  const int channels = pngChannels(spec.colourType);
  if (!channels || spec.width == 0 || spec.height == 0) throw std::invalid_argument("pngMake: bad spec");
  const uint32_t w = spec.width, h = spec.height;
  const int depth = spec.depth;
  const uint32_t maxSample = depth == 16 ? 0xFFFFu : (1u << depth) - 1u;
  // One generator serves the palette, the alphas, the samples and the suggested palette, in that
  // order. The same spec repeats the same image, and an extra draw in between would change
  // whatever is drawn after it.
  std::mt19937 rng(spec.seed);

  PngImage image;
  image.width = w;
  image.height = h;

  // Palette and tRNS.
  Palette palette;
  uint32_t paletteEntries = 0;
  if (spec.colourType == 3) {
    // A negative count means a full palette for the depth, for example 16 entries at depth 4.
    paletteEntries = spec.paletteEntries >= 0 ? static_cast<uint32_t>(spec.paletteEntries) : std::min(maxSample + 1, 256u);
    for (uint32_t i = 0; i < paletteEntries * 3; ++i) palette.rgb.push_back(static_cast<uint8_t>(rng()));
    if (spec.trnsEntries >= 0) {
      for (int i = 0; i < spec.trnsEntries; ++i) {
        const uint32_t r = rng() % 4;
        // About a quarter of the entries are forced to 0 and another quarter to 255, so the two
        // extremes turn up often; the rest take a second draw.
        palette.alpha.push_back(r == 0 ? 0 : r == 1 ? 255 : static_cast<uint8_t>(rng()));
      }
    }
  }

  // Samples.
  image.samples.resize(size_t(w) * h * channels);
  // Palette indices are limited by the palette's size and not by the depth: five entries allow the
  // samples 0-4 even at depth 8.
  const uint32_t sampleLimit = spec.colourType == 3 ? paletteEntries : maxSample + 1;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (int ch = 0; ch < channels; ++ch) {
        uint32_t s;
        if (spec.smooth) {
          // The slope is scaled to the depth, in 64 bits so that the product does not overflow.
          // Pixel (2, 1), channel 1 gives 14 + 3 + 40 = 57 at depth 8 and 57 * 256 = 14592 at
          // depth 16. The next line adds noise of 0-2 and wraps at the limit.
          const uint64_t ramp = (uint64_t(x) * 7 + uint64_t(y) * 3 + uint64_t(ch) * 40) * (uint64_t(maxSample) + 1) / 256;
          s = sampleLimit ? static_cast<uint32_t>((ramp + (rng() % 3)) % sampleLimit) : 0;
        } else {
          s = sampleLimit ? static_cast<uint32_t>(rng() % sampleLimit) : 0;
        }
        image.samples[(size_t(y) * w + x) * channels + ch] = static_cast<uint16_t>(s);
      }
    }
  }
  uint32_t key[3] = {0, 0, 0};
  const bool keyed = spec.key && (spec.colourType == 0 || spec.colourType == 2);
  if (keyed) {
    // The key is the first pixel's own value, so it lies in the depth's range. The samples are
    // overwritten before the RGBA and the scanlines are made from them, which keeps the two in
    // agreement.
    for (int ch = 0; ch < channels; ++ch) key[ch] = image.samples[ch];
    // Every fifth pixel hits the key; the rest hit it only by chance.
    for (size_t p = 0; p < size_t(w) * h; p += 5)
      for (int ch = 0; ch < channels; ++ch) image.samples[p * channels + ch] = static_cast<uint16_t>(key[ch]);
  }

  // What a decoder must give, from the samples alone.
  image.rgba.resize(size_t(w) * h * 4);
  for (size_t p = 0; p < size_t(w) * h; ++p) {
    const uint16_t* s = &image.samples[p * channels];
    uint8_t* o = &image.rgba[p * 4];
    switch (spec.colourType) {
    case 0:
      o[0] = o[1] = o[2] = to8(s[0], depth);
      o[3] = keyed && s[0] == key[0] ? 0 : 255;
      break;
    case 2:
      o[0] = to8(s[0], depth);
      o[1] = to8(s[1], depth);
      o[2] = to8(s[2], depth);
      // The key is compared with raw samples, in all three channels. At depth 16 the values 0x1234
      // and 0x1235 both show as 0x12, yet only an exact match becomes transparent.
      o[3] = keyed && s[0] == key[0] && s[1] == key[1] && s[2] == key[2] ? 0 : 255;
      break;
    case 3:
      o[0] = palette.rgb[s[0] * 3u + 0];
      o[1] = palette.rgb[s[0] * 3u + 1];
      o[2] = palette.rgb[s[0] * 3u + 2];
      // An index past the tRNS entries is opaque: with three entries, index 3 gets 255.
      o[3] = s[0] < palette.alpha.size() ? palette.alpha[s[0]] : 255;
      break;
    case 4:
      o[0] = o[1] = o[2] = to8(s[0], depth);
      o[3] = to8(s[1], depth);
      break;
    // Colour type 6 is what remains here, since pngChannels has already ruled out the invalid
    // types.
    default:
      for (int ch = 0; ch < 4; ++ch) o[ch] = to8(s[ch], depth);
      break;
    }
  }

  // Scanlines: the passes of Adam7 (or the whole image), packed and filtered.
  struct PassGeometry {
    uint32_t x0, y0, dx, dy;
  };
  // Start and step per pass. In an 8x8 image the passes hold 1, 1, 2, 4, 8, 16 and 32 pixels, 64
  // together, so no pixel is written twice.
  static const PassGeometry kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const PassGeometry whole{0, 0, 1, 1};
  const int passCount = spec.interlaced ? 7 : 1;
  // Filters look back by whole bytes, at least one: 1-bit grey gives 1 / 8 = 0, raised to 1, while
  // 16-bit RGB gives 6.
  const size_t unit = std::max<size_t>(1, static_cast<size_t>(channels * depth / 8));
  std::vector<uint8_t> scanlines;
  // Counts rows across the passes, so the mixed filter cycle goes on from pass to pass. In an 8x8
  // interlaced image the first four passes use rows 0-4, and the fifth pass starts at filter 0
  // again.
  int rowNumber = 0;
  for (int p = 0; p < passCount; ++p) {
    const PassGeometry g = spec.interlaced ? kAdam7[p] : whole;
    // Starts empty in each pass, because rows of another pass have another width and the first row
    // of a pass is predicted from zeros.
    std::vector<uint8_t> prev;
    for (uint32_t y = g.y0; y < h; y += g.dy) {
      std::vector<uint32_t> rowSamples;
      for (uint32_t x = g.x0; x < w; x += g.dx)
        for (int ch = 0; ch < channels; ++ch) rowSamples.push_back(image.samples[(size_t(y) * w + x) * channels + ch]);
      // In an image 4 pixels wide the second pass starts at x = 4 and has no pixels. Leaving
      // before the push also keeps its filter byte out of the stream.
      if (rowSamples.empty()) break; // an empty pass has no rows at all
      const std::vector<uint8_t> row = packRow(rowSamples, depth);
      int type = spec.filter;
      if (type == kFilterMixed) type = rowNumber % 5;
      if (type == kFilterAdaptive) type = chooseFilter(row, prev, unit);
      scanlines.push_back(static_cast<uint8_t>(type));
      const std::vector<uint8_t> filtered = filterRow(row, prev, type, unit);
      scanlines.insert(scanlines.end(), filtered.begin(), filtered.end());
      // The unfiltered row is kept, as that is what the next row is predicted from.
      prev = row;
      ++rowNumber;
    }
  }
  // The scanlines form one zlib stream, and only its compressed bytes are split below, so an IDAT
  // border may fall anywhere in it.
  const std::vector<uint8_t> z = zlibCompress(scanlines, spec.zlibLevel, spec.zlibStrategy, spec.zlibWindowBits);

  // Chunks.
  std::vector<std::vector<uint8_t>> chunks;
  chunks.push_back(pngChunk("IHDR", pngIhdrData(w, h, spec.depth, spec.colourType, spec.interlaced ? 1 : 0)));
  auto addExtra = [&](ChunkPlace place) {
    // Extra chunks of one place keep their order in the spec.
    for (const ExtraChunk& e : spec.extra)
      if (e.place == place) chunks.push_back(pngChunk(e.type, e.data));
  };
  addExtra(BEFORE_PLTE);
  if (spec.colourType == 3) chunks.push_back(pngChunk("PLTE", palette.rgb));
  if (spec.plteInRgb && (spec.colourType == 2 || spec.colourType == 6)) {
    std::vector<uint8_t> suggested;
    for (int i = 0; i < 16 * 3; ++i) suggested.push_back(static_cast<uint8_t>(rng()));
    chunks.push_back(pngChunk("PLTE", suggested));
  }
  // The tRNS chunk follows PLTE, whose entries it refers to. A count of 0 still writes an empty
  // chunk.
  if (spec.colourType == 3 && spec.trnsEntries >= 0) chunks.push_back(pngChunk("tRNS", palette.alpha));
  if (keyed) {
    std::vector<uint8_t> trns;
    for (int ch = 0; ch < channels; ++ch) {
      // Key samples take two bytes at any depth, so at depth 8 the first byte is 0.
      trns.push_back(static_cast<uint8_t>(key[ch] >> 8));
      trns.push_back(static_cast<uint8_t>(key[ch]));
    }
    chunks.push_back(pngChunk("tRNS", trns));
  }
  addExtra(BEFORE_IDAT);
  // A zlib stream is never empty, so `piece` is above zero and the loop advances. Ten bytes in
  // pieces of 4 give chunks of 4, 4 and 2, and emptyIdats puts four empty ones around them.
  const size_t piece = spec.idatChunkBytes ? spec.idatChunkBytes : z.size();
  if (spec.emptyIdats) chunks.push_back(pngChunk("IDAT", {}));
  for (size_t at = 0; at < z.size(); at += piece) {
    const size_t n = std::min(piece, z.size() - at);
    chunks.push_back(pngChunk("IDAT", std::vector<uint8_t>(z.begin() + static_cast<long>(at), z.begin() + static_cast<long>(at + n))));
    if (spec.emptyIdats) chunks.push_back(pngChunk("IDAT", {}));
  }
  addExtra(AFTER_IDAT);
  chunks.push_back(pngChunk("IEND", {}));
  image.file = pngAssemble(chunks);
  return image;
}

std::vector<uint8_t> pngChunk(const std::string& type, const std::vector<uint8_t>& data, uint32_t crcXor) {
  if (type.size() != 4) throw std::invalid_argument("pngChunk: the type has four letters");
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length, hence the skip of 4 bytes.
  const uint32_t crc = static_cast<uint32_t>(crc32(0L, out.data() + 4, static_cast<uInt>(out.size() - 4)));
  put32(out, crc ^ crcXor);
  return out;
}

// The parameters are not in file order: interlace comes first of the last three because callers
// set it most, but it is written last.
std::vector<uint8_t> pngIhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace,
                                 uint8_t compression, uint8_t filterMethod) {
  std::vector<uint8_t> out;
  put32(out, width);
  put32(out, height);
  out.push_back(depth);
  out.push_back(colourType);
  out.push_back(compression);
  out.push_back(filterMethod);
  out.push_back(interlace);
  return out;
}

// Neither the order nor the presence of chunks is checked, so a malformed sequence goes through as
// given.
std::vector<uint8_t> pngAssemble(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

std::vector<uint8_t> pngSimpleFile(const std::vector<uint8_t>& ihdrData, const std::vector<uint8_t>& zlibData) {
  return pngAssemble({pngChunk("IHDR", ihdrData), pngChunk("IDAT", zlibData), pngChunk("IEND", {})});
}

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& bytes, int level, int strategy, int windowBits) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) throw std::runtime_error("deflateInit2");
  // The bound depends on the level and window set by deflateInit2, so it is asked for afterwards.
  // A buffer of that size lets one Z_FINISH call complete the stream.
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 64);
  zs.next_in = const_cast<Bytef*>(bytes.data());
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  // The stream state is freed before the result is checked, so the throw below does not leak it.
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(zs.total_out);
  return out;
}

// `deflate` is copied unchecked. The checksum is that of `plain`, so `plain` must be what the
// stream unpacks to, or the checksum will not match.
std::vector<uint8_t> zlibWrap(const std::vector<uint8_t>& deflate, const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> out;
  out.reserve(deflate.size() + 6);
  out.push_back(0x78);
  out.push_back(0x9C);
  out.insert(out.end(), deflate.begin(), deflate.end());
  put32(out, static_cast<uint32_t>(adler32(1L, plain.data(), static_cast<uInt>(plain.size()))));
  return out;
}

// [SECTION] BitWriter

void BitWriter::bits(uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    m_acc |= ((value >> i) & 1u) << m_count;
    if (++m_count == 8) {
      m_bytes.push_back(static_cast<uint8_t>(m_acc));
      m_acc = 0;
      m_count = 0;
    }
  }
}

// Sends the code bit by bit from its top, the reverse of bits(): huffman(6, 3) writes 1, 1, 0,
// which leaves 3 in an empty accumulator.
void BitWriter::huffman(uint32_t code, int length) {
  for (int i = length - 1; i >= 0; --i) bits((code >> i) & 1u, 1);
}

// The code length depends on the symbol's range: 65 becomes 0x71 in 8 bits, 144 becomes 0x190 in
// 9, and the end-of-block symbol 256 becomes seven zero bits.
void BitWriter::fixedLiteral(uint32_t symbol) {
  if (symbol < 144) huffman(0x30 + symbol, 8);
  else if (symbol < 256) huffman(0x190 + (symbol - 144), 9);
  else if (symbol < 280) huffman(symbol - 256, 7);
  else huffman(0xC0 + (symbol - 280), 8);
}

void BitWriter::fixedDistance(uint32_t symbol) { huffman(symbol, 5); }

void BitWriter::align() {
  // On a byte boundary nothing is written, and a second call has no effect. With 3 bits pending, 5
  // zeros complete the byte.
  if (m_count) bits(0, 8 - m_count);
}

// Returns a copy with the unfinished byte padded by zeros and leaves the writer as it was, so
// writing can go on in the middle of that byte.
std::vector<uint8_t> BitWriter::bytes() const {
  std::vector<uint8_t> out = m_bytes;
  if (m_count) out.push_back(static_cast<uint8_t>(m_acc));
  return out;
}

} // namespace pngtest
