// The PNG decoder on hostile input: every prefix of small files and 100,000 mutated ones.
// Each gives a non-zero code with no image, or an image of the size its header gives;
// run under the sanitizers, none may crash, read out of bounds or hang. Where only the
// compressed data was damaged and both decoders accept the result, ours must agree with
// stb_image pixel for pixel.
#include <zlib.h>

#include <cstring>
#include <random>

#include "tests/render/png_test_helpers.h"

using namespace pngtest;

namespace {

std::vector<PngImage> seedImages() {
  std::vector<PngImage> seeds;
  auto add = [&](PngSpec spec) { seeds.push_back(pngMake(spec)); };
  PngSpec s;
  s.width = 9;
  s.height = 7;
  s.filter = kFilterAdaptive;
  add(s); // RGBA 8, dynamic Huffman
  s = PngSpec{};
  s.width = 11;
  s.height = 6;
  s.colourType = 3;
  s.depth = 2;
  s.interlaced = true;
  s.trnsEntries = 2;
  add(s); // palette, Adam7
  s = PngSpec{};
  s.width = 6;
  s.height = 5;
  s.colourType = 0;
  s.depth = 16;
  s.key = true;
  s.zlibStrategy = Z_FIXED;
  add(s); // grey 16 with a key, fixed Huffman
  s = PngSpec{};
  s.width = 8;
  s.height = 4;
  s.colourType = 2;
  s.depth = 8;
  s.zlibLevel = 0;
  s.idatChunkBytes = 5;
  s.extra = {{"tEXt", {'k', 0, 'v'}, BEFORE_IDAT}};
  add(s); // RGB, stored blocks over many IDATs
  s = PngSpec{};
  s.width = 24;
  s.height = 24;
  s.colourType = 4;
  s.depth = 8;
  s.smooth = true;
  s.interlaced = true;
  s.filter = kFilterMixed;
  add(s); // grey-alpha, matches, Adam7
  return seeds;
}

uint32_t headerField(const std::vector<uint8_t>& f, size_t at) {
  return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
}

// The decode must be all or nothing; an image must have the header's size.
void checkShape(const std::vector<uint8_t>& file, const Decoded& d, const char* what) {
  if (d.code != PNG_OK) {
    ASSERT_TRUE(d.holderEmpty) << what;
    ASSERT_EQ(d.width, 0u) << what;
    ASSERT_EQ(d.height, 0u) << what;
    return;
  }
  ASSERT_GE(file.size(), 24u) << what;
  ASSERT_EQ(d.width, headerField(file, 16)) << what;
  ASSERT_EQ(d.height, headerField(file, 20)) << what;
  ASSERT_EQ(d.rgba.size(), size_t(d.width) * d.height * 4) << what;
}

TEST(PngRobust, EveryPrefix) {
  for (const PngImage& seed : seedImages()) {
    for (size_t n = 0; n < seed.file.size(); ++n) {
      const std::vector<uint8_t> prefix(seed.file.begin(), seed.file.begin() + static_cast<long>(n));
      const Decoded d = decodeOurs(prefix);
      checkShape(prefix, d, "prefix");
      // Only the IEND CRC may be missing from a prefix that still decodes.
      if (d.code == PNG_OK) {
        EXPECT_GE(n, seed.file.size() - 4);
        EXPECT_EQ(d.rgba, seed.rgba);
      }
    }
  }
}

// Offsets of the IDAT data bytes of a file.
std::vector<size_t> idatBytes(const std::vector<uint8_t>& file) {
  std::vector<size_t> at;
  size_t pos = 8;
  while (pos + 8 <= file.size()) {
    const uint32_t len = headerField(file, pos);
    if (std::memcmp(&file[pos + 4], "IDAT", 4) == 0)
      for (uint32_t i = 0; i < len; ++i) at.push_back(pos + 8 + i);
    pos += 12 + len;
  }
  return at;
}

TEST(PngRobust, HundredThousandMutations) {
  const std::vector<PngImage> seeds = seedImages();
  std::vector<std::vector<size_t>> idat;
  for (const PngImage& s : seeds) idat.push_back(idatBytes(s.file));
  std::mt19937 rng(20240611);
  int accepted = 0, agreed = 0;
  for (int iteration = 0; iteration < 100000; ++iteration) {
    const size_t which = static_cast<size_t>(iteration) % seeds.size();
    std::vector<uint8_t> f = seeds[which].file;
    const uint32_t kind = rng() % 8;
    bool onlyData = false;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !f.empty(); ++e) {
      switch (kind) {
      case 0: f[rng() % f.size()] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      case 1: f[rng() % f.size()] = static_cast<uint8_t>(rng()); break;
      case 2: f.resize(rng() % f.size()); break;
      case 3: f.insert(f.begin() + static_cast<long>(rng() % f.size()), static_cast<uint8_t>(rng())); break;
      case 4: f.erase(f.begin() + static_cast<long>(rng() % f.size())); break;
      case 5: {
        // Header fields: sizes, depth, colour type, interlace.
        const size_t at = 16 + rng() % 13;
        f[at] = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : f[at] ^ (1u << (rng() % 8)));
        break;
      }
      default: {
        // Inside the compressed data only: the chunk structure stays whole.
        const std::vector<size_t>& at = idat[which];
        f[at[rng() % at.size()]] ^= static_cast<uint8_t>(1u << (rng() % 8));
        onlyData = true;
        break;
      }
      }
    }
    const Decoded d = decodeOurs(f);
    checkShape(f, d, "mutation");
    if (HasFatalFailure()) {
      ADD_FAILURE() << "iteration " << iteration;
      return;
    }
    if (d.code == PNG_OK) ++accepted;
    if (onlyData && d.code == PNG_OK) {
      int w = 0, h = 0;
      const std::vector<uint8_t> stb = stbDecode(f, &w, &h);
      if (!stb.empty()) {
        ++agreed;
        ASSERT_EQ(rgbaDifference(d.rgba, stb, d.width), "") << "iteration " << iteration;
      }
    }
  }
  // The mutations must reach past the early checks: some files still decode.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(agreed, 100);
}

} // namespace
