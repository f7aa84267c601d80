// The PNG decoder on good files of every kind (in the manner of the standard PNG test
// suite, generated here with zlib): each decodes to the generator's own pixels and to
// stb_image's decode of the same bytes.
// Cases still wanted: a file from a third encoder (the generator and zlib are the only
// writers here).
#include <zlib.h>

#include <cstring>

#include "tests/render/png_test_helpers.h"

using namespace pngtest;

namespace {

struct Format {
  uint8_t colourType;
  uint8_t depth;
};

// Every allowed combination of colour type and bit depth.
const Format kFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                           {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

std::string formatName(const Format& f, bool interlaced) {
  return "type " + std::to_string(f.colourType) + " depth " + std::to_string(f.depth) + (interlaced ? " Adam7" : " plain");
}

// Fifteen formats, two interlace modes, forty values of n and two shapes make 2400 images. Small
// sides matter with Adam7, where a pass may have no pixels: a 1x1 image has just its first pass.
// The second shape runs from 1x40 to 40x1.
TEST(PngDecodeSuite, EveryColourTypeDepthAndSizeOneToForty) {
  uint32_t seed = 1;
  for (const Format& f : kFormats) {
    for (bool interlaced : {false, true}) {
      for (uint32_t n = 1; n <= 40; ++n) {
        // Square sizes, and a non-square one of the same range.
        for (const auto& size : {std::pair<uint32_t, uint32_t>{n, n}, std::pair<uint32_t, uint32_t>{n, 41 - n}}) {
          PngSpec spec;
          spec.width = size.first;
          spec.height = size.second;
          spec.colourType = f.colourType;
          spec.depth = f.depth;
          spec.interlaced = interlaced;
          spec.seed = seed++;
          SCOPED_TRACE(formatName(f, interlaced) + " " + std::to_string(spec.width) + "x" + std::to_string(spec.height));
          expectDecodesToTruth(pngMake(spec));
          // A failed check inside the helper does not leave this function, so the loops stop here
          // after the first bad image instead of repeating the failure for the rest.
          if (HasFailure()) return;
        }
      }
    }
  }
}

struct FilterRow {
  const char* name;
  int filter;
};

const FilterRow kFilters[] = {{"None", 0},  {"Sub", 1},   {"Up", 2},          {"Average", 3},
                              {"Paeth", 4}, {"Mixed", kFilterMixed}, {"Adaptive", kFilterAdaptive}};

class PngDecodeFilter : public testing::TestWithParam<FilterRow> {};

// Eight formats, both interlace modes and both kinds of content give 32 images for each filter
// row. The filter unit is the whole bytes of a pixel, at least 1: type 2 at depth 16 has 3 x 16 /
// 8 = 6.
TEST_P(PngDecodeFilter, ForcedOnEveryPixelSize) {
  // Filter units of 1, 2, 3, 4, 6 and 8 bytes, and sub-byte pixels.
  const Format formats[] = {{0, 1}, {3, 4}, {0, 8}, {4, 8}, {2, 8}, {6, 8}, {2, 16}, {6, 16}};
  for (const Format& f : formats) {
    for (bool interlaced : {false, true}) {
      for (bool smooth : {false, true}) {
        PngSpec spec;
        // 37 is no multiple of 8, so packed rows end inside a byte: 37 one-bit pixels fill 5 bytes
        // with 3 bits over, and 37 four-bit ones 19 bytes with 4 bits over.
        spec.width = 37;
        spec.height = 23;
        spec.colourType = f.colourType;
        spec.depth = f.depth;
        spec.interlaced = interlaced;
        spec.filter = GetParam().filter;
        spec.smooth = smooth;
        spec.seed = 77;
        SCOPED_TRACE(formatName(f, interlaced) + (smooth ? " smooth" : " random"));
        expectDecodesToTruth(pngMake(spec));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, PngDecodeFilter, testing::ValuesIn(kFilters),
                         [](const testing::TestParamInfo<FilterRow>& row) { return std::string(row.param.name); });

struct ZlibRow {
  const char* name;
  int strategy;
};

const ZlibRow kStrategies[] = {{"Default", Z_DEFAULT_STRATEGY}, {"Filtered", Z_FILTERED}, {"HuffmanOnly", Z_HUFFMAN_ONLY},
                               {"Rle", Z_RLE}, {"FixedHuffman", Z_FIXED}};

class PngDecodeZlib : public testing::TestWithParam<ZlibRow> {};

TEST_P(PngDecodeZlib, EveryLevel) {
  for (int level = 0; level <= 9; ++level) {
    for (bool smooth : {false, true}) {
      PngSpec spec;
      spec.width = 64;
      spec.height = 48;
      // smooth picks the colour type too: smooth content goes with RGBA (6), random content with
      // RGB (2). The two other pairings are not run here.
      spec.colourType = smooth ? 6 : 2;
      spec.depth = 8;
      spec.smooth = smooth;
      spec.filter = kFilterAdaptive;
      spec.zlibLevel = level;
      spec.zlibStrategy = GetParam().strategy;
      SCOPED_TRACE("level " + std::to_string(level) + (smooth ? " smooth RGBA" : " random RGB"));
      expectDecodesToTruth(pngMake(spec));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Strategies, PngDecodeZlib, testing::ValuesIn(kStrategies),
                         [](const testing::TestParamInfo<ZlibRow>& row) { return std::string(row.param.name); });

TEST(PngDecodeSuite, EveryZlibWindowSize) {
  for (int bits = 9; bits <= 15; ++bits) {
    PngSpec spec;
    spec.width = 300;
    spec.height = 120;
    spec.smooth = true;
    spec.filter = kFilterAdaptive;
    spec.zlibLevel = 9;
    spec.zlibWindowBits = bits;
    SCOPED_TRACE("window bits " + std::to_string(bits));
    expectDecodesToTruth(pngMake(spec));
  }
}

TEST(PngDecodeSuite, LargeImagesTakeTheFastPaths) {
  // Long matches across a 32 KiB window, runs of one colour, every filter.
  for (const Format& f : {Format{6, 8}, Format{2, 8}, Format{6, 16}, Format{3, 8}, Format{0, 1}}) {
    for (bool interlaced : {false, true}) {
      PngSpec spec;
      // 513 is 64 x 8 + 1, so a plain one-bit row ends in a byte that holds a single pixel. A
      // 16-bit RGBA row is 1 + 513 x 8 = 4105 bytes, and 301 of them come to 1235605, far more
      // than one window.
      spec.width = 513;
      spec.height = 301;
      spec.colourType = f.colourType;
      spec.depth = f.depth;
      spec.interlaced = interlaced;
      spec.smooth = true;
      spec.filter = kFilterAdaptive;
      spec.zlibLevel = 6;
      SCOPED_TRACE(formatName(f, interlaced));
      expectDecodesToTruth(pngMake(spec));
    }
  }
}

struct LayoutRow {
  const char* name;
  size_t chunkBytes;
  bool emptyIdats;
};

const LayoutRow kLayouts[] = {
    {"OneByteChunks", 1, false},
    {"SevenByteChunks", 7, false},
    {"EmptyIdatsAround", 0, true},
    {"OneByteChunksAndEmptyOnes", 1, true},
};

class PngDecodeLayout : public testing::TestWithParam<LayoutRow> {};

// PNG joins the data of consecutive IDAT chunks into one zlib stream, so a chunk border may fall
// anywhere, even between the two bytes of the zlib header. A decoder that took each chunk as a
// unit would fail here.
TEST_P(PngDecodeLayout, IdatSplit) {
  for (const Format& f : {Format{6, 8}, Format{3, 2}, Format{0, 16}}) {
    for (bool interlaced : {false, true}) {
      PngSpec spec;
      spec.width = 19;
      spec.height = 13;
      spec.colourType = f.colourType;
      spec.depth = f.depth;
      spec.interlaced = interlaced;
      spec.idatChunkBytes = GetParam().chunkBytes;
      spec.emptyIdats = GetParam().emptyIdats;
      SCOPED_TRACE(formatName(f, interlaced));
      expectDecodesToTruth(pngMake(spec));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PngDecodeLayout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutRow>& row) { return std::string(row.param.name); });

struct TransparencyRow {
  const char* name;
  Format format;
  int paletteEntries; // -1: 2^depth
  int trnsEntries;    // palette images; -1 none
  // True for the grey and RGB rows, where tRNS holds one sample value, or one triple, that is
  // transparent as a whole instead of a list of alphas.
  bool key;
};

const TransparencyRow kTransparency[] = {
    {"PaletteThreeOfSixteen", {3, 4}, 16, 3, false},
    {"PaletteOneOfTwo", {3, 1}, 2, 1, false},
    {"PaletteAllOfFour", {3, 2}, 4, 4, false},
    {"PaletteFortyOf256", {3, 8}, 256, 40, false},
    {"PaletteEmptyTrns", {3, 8}, 200, 0, false},
    {"PaletteFewerEntriesThanIndexes", {3, 8}, 90, 10, false},
    {"GreyKey1", {0, 1}, -1, -1, true},
    {"GreyKey2", {0, 2}, -1, -1, true},
    {"GreyKey4", {0, 4}, -1, -1, true},
    {"GreyKey8", {0, 8}, -1, -1, true},
    {"GreyKey16", {0, 16}, -1, -1, true},
    {"RgbKey8", {2, 8}, -1, -1, true},
    {"RgbKey16", {2, 16}, -1, -1, true},
};

class PngDecodeTransparency : public testing::TestWithParam<TransparencyRow> {};

TEST_P(PngDecodeTransparency, AlphaFromTrns) {
  const TransparencyRow& row = GetParam();
  for (bool interlaced : {false, true}) {
    PngSpec spec;
    spec.width = 29;
    spec.height = 17;
    spec.colourType = row.format.colourType;
    spec.depth = row.format.depth;
    spec.interlaced = interlaced;
    spec.paletteEntries = row.paletteEntries;
    spec.trnsEntries = row.trnsEntries;
    spec.key = row.key;
    SCOPED_TRACE(interlaced ? "Adam7" : "plain");
    const PngImage image = pngMake(spec);
    expectDecodesToTruth(image);
    // The generator forces some transparent pixels for keys; check they are there.
    if (row.key) {
      size_t transparent = 0;
      for (size_t i = 3; i < image.rgba.size(); i += 4) transparent += image.rgba[i] == 0;
      // 29 x 17 / 5 is 98 in whole numbers, so at least 98 of the 493 pixels have to be
      // transparent. Without this floor a key that no pixel matched would still pass.
      EXPECT_GE(transparent, size_t(29 * 17 / 5));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Trns, PngDecodeTransparency, testing::ValuesIn(kTransparency),
                         [](const testing::TestParamInfo<TransparencyRow>& row) { return std::string(row.param.name); });

TEST(PngDecodeSuite, PaletteAlphaStopsAtTheTrnsLength) {
  // Four palette entries, tRNS for the first three: index 3 stays opaque.
  std::vector<uint8_t> plte = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  std::vector<uint8_t> trns = {0, 128, 7};
  // 0x1B is 00 01 10 11 in binary; the leftmost pixel sits in the highest bits.
  const std::vector<uint8_t> rows = {0, 0x1B}; // one row: filter 0, indexes 0 1 2 3 (2 bits)
  // pngIhdrData takes width, height, depth, colour type, so the last two stand the other way round
  // than in Format. tRNS has to come after PLTE and before IDAT.
  const std::vector<uint8_t> file =
      pngAssemble({pngChunk("IHDR", pngIhdrData(4, 1, 2, 3)), pngChunk("PLTE", plte), pngChunk("tRNS", trns),
                   pngChunk("IDAT", zlibCompress(rows)), pngChunk("IEND", {})});
  const Decoded d = decodeOurs(file);
  ASSERT_EQ(d.code, PNG_OK);
  const std::vector<uint8_t> want = {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 7, 100, 110, 120, 255};
  EXPECT_EQ(d.rgba, want);
}

TEST(PngDecodeSuite, Grey16KeyMatchesTheWholeSample) {
  // Samples 0x1234, 0x1235, 0x1234, 0x3412 with key 0x1234: the high bytes of the first
  // three agree, but only the exact samples turn transparent.
  const std::vector<uint8_t> rows = {0, 0x12, 0x34, 0x12, 0x35, 0x12, 0x34, 0x34, 0x12};
  const std::vector<uint8_t> file =
      pngAssemble({pngChunk("IHDR", pngIhdrData(4, 1, 16, 0)), pngChunk("tRNS", {0x12, 0x34}),
                   pngChunk("IDAT", zlibCompress(rows)), pngChunk("IEND", {})});
  const Decoded d = decodeOurs(file);
  ASSERT_EQ(d.code, PNG_OK);
  // The output keeps the high byte of each sample, 0x1234 and 0x1235 both giving 0x12, so the key
  // has to be compared before that reduction. Transparent pixels keep their colour; just alpha
  // becomes 0.
  const std::vector<uint8_t> want = {0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255, 0x12, 0x12, 0x12, 0, 0x34, 0x34, 0x34, 255};
  EXPECT_EQ(d.rgba, want);
}

// The bytes of a literal without its terminating zero (literals here hold zeros).
template <size_t N>
std::vector<uint8_t> lit(const char (&s)[N]) {
  // N counts the terminating zero, so "Title\0A picture" has N = 16 and gives 15 bytes; strlen
  // would stop after the first 5.
  return std::vector<uint8_t>(s, s + N - 1);
}

struct ExtraRow {
  const char* name;
  std::vector<ExtraChunk> chunks;
  bool plteInRgb;
  uint8_t colourType;
};

// Each chunk type here starts with a lower-case letter, the PNG mark of a chunk that a decoder may
// skip when it does not know it. A capital there would make the chunk critical and turn the row
// into a different test.
const ExtraRow kExtras[] = {
    {"Text", {{"tEXt", lit("Title\0A picture"), BEFORE_IDAT}}, false, 6},
    {"CompressedText", {{"zTXt", lit("Comment\0\0"), AFTER_IDAT}}, false, 6},
    {"InternationalText", {{"iTXt", lit("Author\0\0\0en\0\0Someone"), BEFORE_PLTE}}, false, 3},
    {"Time", {{"tIME", {0x07, 0xE8, 1, 2, 3, 4, 5}, BEFORE_IDAT}}, false, 2},
    {"Gamma", {{"gAMA", {0, 0, 0xB1, 0x8F}, BEFORE_PLTE}}, false, 3},
    {"Chromaticities", {{"cHRM", std::vector<uint8_t>(32, 1), BEFORE_PLTE}}, false, 2},
    {"SuggestedPalette", {{"sPLT", lit("six\0\x08\x01\x02\x03\x04\x00\x05"), BEFORE_IDAT}}, false, 6},
    {"Background", {{"bKGD", {0, 1, 0, 2, 0, 3}, BEFORE_IDAT}}, false, 2},
    {"PhysicalSize", {{"pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}, BEFORE_IDAT}}, false, 0},
    {"UnknownAncillary", {{"prVt", {1, 2, 3, 4, 5}, BEFORE_IDAT}, {"vpAg", {9}, AFTER_IDAT}}, false, 6},
    {"UnknownAncillaryEmpty", {{"zzZZ", {}, BEFORE_PLTE}}, false, 4},
    {"PlteInRgb", {}, true, 2},
    {"PlteInRgba", {}, true, 6},
};

class PngDecodeExtra : public testing::TestWithParam<ExtraRow> {};

// The truth is the generator's own pixels, so the chunks must change nothing: gAMA does not alter
// the values and bKGD is not blended in.
TEST_P(PngDecodeExtra, SkippedChunksLeaveThePixels) {
  for (bool interlaced : {false, true}) {
    PngSpec spec;
    spec.width = 21;
    spec.height = 11;
    spec.colourType = GetParam().colourType;
    spec.depth = 8;
    spec.interlaced = interlaced;
    spec.extra = GetParam().chunks;
    spec.plteInRgb = GetParam().plteInRgb;
    SCOPED_TRACE(interlaced ? "Adam7" : "plain");
    expectDecodesToTruth(pngMake(spec));
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, PngDecodeExtra, testing::ValuesIn(kExtras),
                         [](const testing::TestParamInfo<ExtraRow>& row) { return std::string(row.param.name); });

// Offset of the CRC of the chunk of `type` (the first one).
size_t crcOffset(const std::vector<uint8_t>& file, const char* type) {
  // Skips the 8-byte signature. A chunk is length, type, data and CRC, 12 bytes more than its
  // data: IHDR starts at 8 with 13 bytes of data, so its CRC is at 8 + 8 + 13 = 29 and the next
  // chunk at 33.
  size_t pos = 8;
  while (pos + 8 <= file.size()) {
    const uint32_t len = uint32_t(file[pos]) << 24 | uint32_t(file[pos + 1]) << 16 | uint32_t(file[pos + 2]) << 8 | file[pos + 3];
    if (std::memcmp(&file[pos + 4], type, 4) == 0) return pos + 8 + len;
    pos += 12 + len;
  }
  // 0 lies in the signature and can be no CRC offset, so it stands for not found; the caller
  // asserts on it.
  return 0;
}

TEST(PngDecodeSuite, WrongChunkCrcsStillDecode) {
  for (const char* type : {"IHDR", "IDAT", "PLTE", "IEND"}) {
    PngSpec spec;
    spec.width = 15;
    spec.height = 9;
    spec.colourType = 3;
    spec.depth = 8;
    PngImage image = pngMake(spec);
    const size_t at = crcOffset(image.file, type);
    ASSERT_NE(at, 0u) << type;
    // XOR with a value other than 0 changes the byte, so the CRC is sure to be wrong. The image is
    // made anew in each round, so one chunk at a time is damaged.
    image.file[at] ^= 0x5A;
    image.file[at + 3] ^= 0x01;
    const Decoded d = decodeOurs(image.file);
    ASSERT_EQ(d.code, PNG_OK) << type;
    EXPECT_EQ(rgbaDifference(d.rgba, image.rgba, image.width), "") << type;
  }
}

// At height 1 the Adam7 passes 3, 5 and 7 are empty, at width 1 passes 2, 4 and 6. A row of 16384
// one-bit pixels takes 2048 bytes before its filter byte is counted.
TEST(PngDecodeSuite, LargestSidesDecode) {
  // 16384 is the largest side; thin images keep the test small.
  for (const auto& size : {std::pair<uint32_t, uint32_t>{16384, 1}, std::pair<uint32_t, uint32_t>{1, 16384},
                           std::pair<uint32_t, uint32_t>{16384, 3}}) {
    for (bool interlaced : {false, true}) {
      PngSpec spec;
      spec.width = size.first;
      spec.height = size.second;
      spec.colourType = 0;
      spec.depth = 1;
      spec.interlaced = interlaced;
      SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
      expectDecodesToTruth(pngMake(spec));
    }
  }
}

// One holder takes two decodes in a row, the second smaller: 5 x 4 x 4 = 80 bytes, then 3 x 2 x 4
// = 24. Size and content must be those of the second file, with nothing left of the first.
TEST(PngDecodeSuite, ADecodeReplacesWhatTheHolderHeld) {
  PngSpec spec;
  spec.width = 5;
  spec.height = 4;
  const PngImage first = pngMake(spec);
  spec.width = 3;
  spec.height = 2;
  spec.seed = 9;
  const PngImage second = pngMake(spec);
  ClPngPixels pixels;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(pngDecode(&pixels, &w, &h, first.file.data(), first.file.size()), PNG_OK);
  ASSERT_EQ(pixels.size(), 5u * 4 * 4);
  ASSERT_EQ(pngDecode(&pixels, &w, &h, second.file.data(), second.file.size()), PNG_OK);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(std::vector<uint8_t>(pixels.data(), pixels.data() + pixels.size()), second.rgba);
  // A move hands the pixels over and leaves the source empty. The next check relies on that rule
  // of the holder, so a change to its move must keep it.
  ClPngPixels moved = std::move(pixels);
  EXPECT_TRUE(pixels.empty());
  EXPECT_EQ(moved.size(), 3u * 2 * 4);
}

} // namespace
