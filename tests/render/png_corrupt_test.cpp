// The PNG decoder on damaged files: a table of corruptions, each with its result code,
// the size caps (checked before anything is allocated), and no partial output.
// Cases still wanted: a heap that refuses only the second block (needs a failing heap
// seam).
#include <functional>

#include "render/png_decoder_internal.h"
#include "tests/render/png_test_helpers.h"

using namespace pngtest;

namespace {

// [SECTION] Files

// Scanlines of `rows` rows of `bytes` bytes each, filter `filter`, the data bytes `fill`.
std::vector<uint8_t> scanlines(uint32_t rows, size_t bytes, uint8_t filter = 0, uint8_t fill = 0) {
  // Each row is a filter byte followed by its data, so scanlines(3, 4) is 15 bytes with filters at
  // 0, 5 and 10. The whole vector is filled first and the filter bytes are then written over the
  // fill.
  std::vector<uint8_t> v(rows * (bytes + 1), fill);
  for (uint32_t r = 0; r < rows; ++r) v[r * (bytes + 1)] = filter;
  return v;
}

// IHDR, the extra chunks, one IDAT of zlib(raw), IEND.
std::vector<uint8_t> fileWith(const std::vector<uint8_t>& ihdr, const std::vector<std::vector<uint8_t>>& extra,
                              const std::vector<uint8_t>& raw) {
  // The extra chunks always land between IHDR and IDAT in the order given, which is how a case
  // puts tRNS before or after PLTE. Nothing compares raw with the size in ihdr, so a case can make
  // the two disagree on purpose.
  std::vector<std::vector<uint8_t>> chunks = {pngChunk("IHDR", ihdr)};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back(pngChunk("IDAT", zlibCompress(raw)));
  chunks.push_back(pngChunk("IEND", {}));
  return pngAssemble(chunks);
}

// A good 4x3 grey 8-bit image.
std::vector<uint8_t> goodGrey() { return fileWith(pngIhdrData(4, 3, 8, 0), {}, scanlines(3, 4, 0, 7)); }

// A header-only file of the given size (IDAT of one empty row, so only the header decides).
std::vector<uint8_t> sized(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t colourType = 6) {
  return fileWith(pngIhdrData(w, h, depth, colourType), {}, scanlines(1, 1));
}

// The chunk's CRC is not recomputed. Cases that change an IHDR field this way expect that field's
// own error code, so the decoder must not answer with a checksum error first. The offset must lie
// inside the file.
std::vector<uint8_t> withByte(std::vector<uint8_t> file, size_t at, uint8_t value) {
  file[at] = value;
  return file;
}

// Matches are taken from left to right and the inserted bytes are not searched again, so replacing
// LF with CR LF ends after one pass. from must not be empty, since i would then never advance.
std::vector<uint8_t> replaceAll(const std::vector<uint8_t>& file, const std::vector<uint8_t>& from,
                                const std::vector<uint8_t>& to) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < file.size();) {
    if (i + from.size() <= file.size() && std::equal(from.begin(), from.end(), file.begin() + static_cast<long>(i))) {
      out.insert(out.end(), to.begin(), to.end());
      i += from.size();
    } else {
      out.push_back(file[i++]);
    }
  }
  return out;
}

// The bytes go into the IDAT as they stand, without compression or a checksum. A zlib header is
// valid when its two bytes, read as one big-endian number, divide by 31: 0x789C = 31 * 996 does
// and 0x789D does not. 0x881C and 0x7820 both divide, so those cases get past that check and reach
// the window and dictionary checks. In 0x07 the lowest bit marks the final block and the next two
// give type 3.
std::vector<uint8_t> zlibOf(std::initializer_list<uint8_t> bytes) { return std::vector<uint8_t>(bytes); }

// The length is always a multiple of three, so plte(257) can fail only for its entry count. The
// colour values wrap at 256 and do not matter. What matters is the highest index allowed: plte(4)
// accepts 0 to 3, so index 4 is the first one outside. With plte(3) and two-bit pixels, 0x1A
// unpacks to 0, 1, 2, 2 and passes, while 0x1B unpacks to 0, 1, 2, 3 and fails on its last pixel.
std::vector<uint8_t> plte(int entries) {
  std::vector<uint8_t> v;
  for (int i = 0; i < entries * 3; ++i) v.push_back(static_cast<uint8_t>(i));
  return pngChunk("PLTE", v);
}

// The zlib data of a generated file (its IDAT chunks joined).
std::vector<uint8_t> idatOf(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> out;
  // The walk starts after the 8-byte signature. Chunk lengths are used as read, so the file must
  // be well formed; here it is always one that pngMake built.
  size_t pos = 8;
  while (pos + 8 <= file.size()) {
    const uint32_t len = uint32_t(file[pos]) << 24 | uint32_t(file[pos + 1]) << 16 | uint32_t(file[pos + 2]) << 8 | file[pos + 3];
    if (std::equal(file.begin() + static_cast<long>(pos) + 4, file.begin() + static_cast<long>(pos) + 8, "IDAT"))
      out.insert(out.end(), file.begin() + static_cast<long>(pos) + 8, file.begin() + static_cast<long>(pos + 8 + len));
    // A chunk is 12 bytes plus its data: 4 of length, 4 of type and 4 of CRC.
    pos += 12 + len;
  }
  return out;
}

std::vector<uint8_t> generatedRgba(uint32_t w, uint32_t h, bool interlaced) {
  // The two cases that swap plain and Adam7 data pair this stream with an IHDR of depth 8, colour
  // type 6. The spec's default format has to stay the same, or the byte counts would differ for
  // another reason than the interlacing.
  PngSpec spec;
  spec.width = w;
  spec.height = h;
  spec.interlaced = interlaced;
  return pngMake(spec).file;
}

// [SECTION] The table

struct CorruptCase {
  const char* name;
  // A builder, not the bytes: the file is made when its test runs and not during static
  // initialisation.
  std::function<std::vector<uint8_t>()> file;
  int32_t expected;
  // True also requires that the decoder's allocation counter does not move; false leaves the
  // counter unchecked.
  bool beforeAllocation; // refused by the header or chunk checks
};

// Offsets into goodGrey used by the cases: signature 0 to 7, IHDR length 8 to 11, type 12 to 15,
// width 16 to 19, height 20 to 23, depth 24, colour type 25, compression 26, filter method 27,
// interlace 28, CRC 29 to 32. The IDAT's length is at 33 to 36. Any change to what precedes the
// IDAT moves these. Each name also becomes a test name, so it must be unique and hold only
// letters, digits and underscores.
const CorruptCase kCases[] = {
    // Header.
    {"Empty", [] { return std::vector<uint8_t>{}; }, PNG_ERROR_FILE_SHORT, true},
    {"TwentyEightBytes", [] { auto f = goodGrey(); f.resize(28); return f; }, PNG_ERROR_FILE_SHORT, true},
    {"NotIhdrFirst", [] { return withByte(goodGrey(), 15, 'X'); }, PNG_ERROR_NO_IHDR, true},
    {"TextChunkFirst",
     [] { return pngAssemble({pngChunk("tEXt", std::vector<uint8_t>(13, 'a')), pngChunk("IEND", {})}); },
     PNG_ERROR_NO_IHDR, true},
    {"ColourType1", [] { return withByte(goodGrey(), 25, 1); }, PNG_ERROR_COLOUR_TYPE, true},
    {"ColourType5", [] { return withByte(goodGrey(), 25, 5); }, PNG_ERROR_COLOUR_TYPE, true},
    {"ColourType7", [] { return withByte(goodGrey(), 25, 7); }, PNG_ERROR_COLOUR_TYPE, true},
    {"ColourType9", [] { return withByte(goodGrey(), 25, 9); }, PNG_ERROR_COLOUR_TYPE, true},
    {"ColourType255", [] { return withByte(goodGrey(), 25, 255); }, PNG_ERROR_COLOUR_TYPE, true},
    {"Depth0Rgb", [] { return sized(4, 4, 0, 2); }, PNG_ERROR_BIT_DEPTH, true},
    {"Depth3Rgb", [] { return sized(4, 4, 3, 2); }, PNG_ERROR_BIT_DEPTH, true},
    {"Depth99Rgb", [] { return sized(4, 4, 99, 2); }, PNG_ERROR_BIT_DEPTH, true},
    {"Depth3Grey", [] { return sized(4, 4, 3, 0); }, PNG_ERROR_BIT_DEPTH, true},
    {"Depth16Palette", [] { return sized(4, 4, 16, 3); }, PNG_ERROR_BIT_DEPTH, true},
    {"Depth4Rgba", [] { return sized(4, 4, 4, 6); }, PNG_ERROR_BIT_DEPTH, true},
    {"Depth1GreyAlpha", [] { return sized(4, 4, 1, 4); }, PNG_ERROR_BIT_DEPTH, true},
    {"Compression1", [] { return withByte(goodGrey(), 26, 1); }, PNG_ERROR_COMPRESSION_METHOD, true},
    {"FilterMethod1", [] { return withByte(goodGrey(), 27, 1); }, PNG_ERROR_FILTER_METHOD, true},
    {"Interlace2", [] { return withByte(goodGrey(), 28, 2); }, PNG_ERROR_INTERLACE_METHOD, true},
    // Sizes.
    {"ZeroWidth", [] { return sized(0, 4); }, PNG_ERROR_ZERO_SIZE, true},
    {"ZeroHeight", [] { return sized(4, 0); }, PNG_ERROR_ZERO_SIZE, true},
    {"Wider16384", [] { return sized(16385, 1); }, PNG_ERROR_TOO_LARGE, true},
    {"Taller16384", [] { return sized(1, 16385); }, PNG_ERROR_TOO_LARGE, true},
    {"PixelsOver256MiB", [] { return sized(16384, 4097, 1, 0); }, PNG_ERROR_TOO_LARGE, true},
    {"SquareOver256MiB", [] { return sized(8193, 8192, 1, 0); }, PNG_ERROR_TOO_LARGE, true},
    {"Header100000Square", [] { return sized(100000, 100000); }, PNG_ERROR_TOO_LARGE, true},
    {"HeaderAllOnes", [] { return sized(0xFFFFFFFFu, 0xFFFFFFFFu); }, PNG_ERROR_TOO_LARGE, true},
    {"ProductWrapsIn32Bits", [] { return sized(0x10000, 0x10000); }, PNG_ERROR_TOO_LARGE, true},
    // Chunk layout.
    {"EndsAfterIhdr", [] { auto f = goodGrey(); f.resize(33); return f; }, PNG_ERROR_CHUNK_HEADER_PAST_END, true},
    {"EndsInsideIhdrCrc", [] { auto f = goodGrey(); f.resize(31); return f; }, PNG_ERROR_CHUNK_HEADER_PAST_END, true},
    {"ChunkHeaderCut", [] { auto f = goodGrey(); f.resize(33 + 5); return f; }, PNG_ERROR_CHUNK_HEADER_PAST_END, true},
    {"IendMissing", [] { auto f = goodGrey(); f.erase(f.end() - 12, f.end()); return f; }, PNG_ERROR_CHUNK_HEADER_PAST_END,
     true},
    {"ChunkLengthOver2GiB", [] { auto f = goodGrey(); f[33] = 0x80; return f; }, PNG_ERROR_CHUNK_LENGTH, true},
    {"ChunkLengthAllOnes",
     [] {
       auto f = goodGrey();
       // The length has to be refused before it is added to an offset: in 32 bits 33 + 12 +
       // 0xFFFFFFFF wraps to 44, which would look like a position inside the file.
       for (int i = 0; i < 4; ++i) f[33 + i] = 0xFF;
       return f;
     },
     PNG_ERROR_CHUNK_LENGTH, true},
    {"ChunkDataPastEnd", [] { auto f = goodGrey(); f[35] = 0x7F; return f; }, PNG_ERROR_CHUNK_DATA_PAST_END, true},
    {"ChunkDataOneByteShort",
     [] {
       auto f = goodGrey(); // the IDAT's length one more than the bytes up to the end of the file
       // 33 bytes precede the IDAT and 8 are its length and type, so without the + 1 the data
       // would end exactly at the end of the file. This is the smallest length that runs past it.
       const uint32_t len = static_cast<uint32_t>(f.size() - 33 - 8 + 1);
       f[33] = static_cast<uint8_t>(len >> 24);
       f[34] = static_cast<uint8_t>(len >> 16);
       f[35] = static_cast<uint8_t>(len >> 8);
       f[36] = static_cast<uint8_t>(len);
       return f;
     },
     PNG_ERROR_CHUNK_DATA_PAST_END, true},
    {"PaletteOf257", [] { return fileWith(pngIhdrData(4, 1, 8, 3), {plte(257)}, scanlines(1, 4)); },
     PNG_ERROR_PALETTE_SIZE, true},
    {"TrnsLongerThanPalette",
     [] { return fileWith(pngIhdrData(4, 1, 8, 3), {plte(4), pngChunk("tRNS", {1, 2, 3, 4, 5})}, scanlines(1, 4)); },
     PNG_ERROR_TRNS_PALETTE, true},
    {"TrnsBeforePalette",
     [] { return fileWith(pngIhdrData(4, 1, 8, 3), {pngChunk("tRNS", {1}), plte(4)}, scanlines(1, 4)); },
     PNG_ERROR_TRNS_PALETTE, true},
    {"GreyTrnsOfFourBytes",
     [] { return fileWith(pngIhdrData(4, 1, 8, 0), {pngChunk("tRNS", {0, 1, 0, 2})}, scanlines(1, 4)); },
     PNG_ERROR_TRNS_GREY, true},
    {"GreyTrnsEmpty", [] { return fileWith(pngIhdrData(4, 1, 8, 0), {pngChunk("tRNS", {})}, scanlines(1, 4)); },
     PNG_ERROR_TRNS_GREY, true},
    {"RgbTrnsOfTwoBytes",
     [] { return fileWith(pngIhdrData(4, 1, 8, 2), {pngChunk("tRNS", {0, 1})}, scanlines(1, 12)); },
     PNG_ERROR_TRNS_RGB, true},
    {"TrnsInRgba",
     [] { return fileWith(pngIhdrData(4, 1, 8, 6), {pngChunk("tRNS", {0, 1, 0, 1, 0, 1})}, scanlines(1, 16)); },
     PNG_ERROR_TRNS_ALPHA, true},
    {"TrnsInGreyAlpha", [] { return fileWith(pngIhdrData(4, 1, 8, 4), {pngChunk("tRNS", {0, 1})}, scanlines(1, 8)); },
     PNG_ERROR_TRNS_ALPHA, true},
    {"UnknownCriticalChunk",
     [] { return fileWith(pngIhdrData(4, 3, 8, 0), {pngChunk("CRIT", {1, 2})}, scanlines(3, 4)); },
     PNG_ERROR_CRITICAL_CHUNK, true},
    {"IdatLookalike", [] { return fileWith(pngIhdrData(4, 3, 8, 0), {pngChunk("IDAt", {})}, scanlines(3, 4)); },
     PNG_ERROR_CRITICAL_CHUNK, true},
    {"IendLookalike", [] { return fileWith(pngIhdrData(4, 3, 8, 0), {pngChunk("IENd", {})}, scanlines(3, 4)); },
     PNG_ERROR_CRITICAL_CHUNK, true},
    {"PlteLookalike", [] { return fileWith(pngIhdrData(4, 3, 8, 0), {pngChunk("PLTe", {})}, scanlines(3, 4)); },
     PNG_ERROR_CRITICAL_CHUNK, true},
    {"TypeNotALetter",
     [] { return fileWith(pngIhdrData(4, 3, 8, 0), {pngChunk(std::string("\x01" "abc"), {})}, scanlines(3, 4)); },
     PNG_ERROR_CRITICAL_CHUNK, true},
    {"SecondIhdr",
     [] { return fileWith(pngIhdrData(4, 3, 8, 0), {pngChunk("IHDR", pngIhdrData(4, 3, 8, 0))}, scanlines(3, 4)); },
     PNG_ERROR_CRITICAL_CHUNK, true},
    {"NoIdat", [] { return pngAssemble({pngChunk("IHDR", pngIhdrData(4, 3, 8, 0)), pngChunk("IEND", {})}); },
     PNG_ERROR_NO_DATA, true},
    {"OnlyEmptyIdats",
     [] {
       // Having IDAT chunks is not enough: two empty ones join to zero bytes and give the same
       // code as having none.
       return pngAssemble({pngChunk("IHDR", pngIhdrData(4, 3, 8, 0)), pngChunk("IDAT", {}), pngChunk("IDAT", {}),
                           pngChunk("IEND", {})});
     },
     PNG_ERROR_NO_DATA, true},
    // zlib stream.
    {"IdatOfOneByte", [] { return pngSimpleFile(pngIhdrData(4, 3, 8, 0), zlibOf({0x78})); }, PNG_ERROR_ZLIB_SHORT,
     false},
    {"ZlibCheckFails", [] { return pngSimpleFile(pngIhdrData(4, 3, 8, 0), zlibOf({0x78, 0x9D, 0x03, 0x00})); },
     PNG_ERROR_ZLIB_CHECK, false},
    {"ZlibWindow8", [] { return pngSimpleFile(pngIhdrData(4, 3, 8, 0), zlibOf({0x88, 0x1C, 0x03, 0x00})); },
     PNG_ERROR_ZLIB_METHOD, false},
    {"ZlibDictionary", [] { return pngSimpleFile(pngIhdrData(4, 3, 8, 0), zlibOf({0x78, 0x20, 0x03, 0x00})); },
     PNG_ERROR_ZLIB_DICTIONARY, false},
    {"DeflateBlockType3", [] { return pngSimpleFile(pngIhdrData(4, 3, 8, 0), zlibOf({0x78, 0x9C, 0x07, 0x00})); },
     PNG_ERROR_BLOCK_TYPE, false},
    {"ZlibHeaderOnly", [] { return pngSimpleFile(pngIhdrData(4, 3, 8, 0), zlibOf({0x78, 0x9C})); },
     PNG_ERROR_HEADER_PAST_END, false},
    // Scanlines.
    {"ScanlinesOneByteShort",
     [] {
       auto raw = scanlines(3, 4);
       // The image needs 3 * (4 + 1) = 15 bytes and gets 14. The cut is made before compression,
       // so the zlib stream itself is intact and only the count of scanline bytes is wrong.
       raw.pop_back();
       return fileWith(pngIhdrData(4, 3, 8, 0), {}, raw);
     },
     PNG_ERROR_DATA_SHORT, false},
    {"ScanlinesOneByteLong",
     [] {
       auto raw = scanlines(3, 4);
       // 16 bytes where 15 are needed: surplus data is an error too, not ignored.
       raw.push_back(0);
       return fileWith(pngIhdrData(4, 3, 8, 0), {}, raw);
     },
     PNG_ERROR_DATA_LONG, false},
    {"Adam7DataInAPlainImage",
     [] { return pngSimpleFile(pngIhdrData(13, 11, 8, 6, 0), idatOf(generatedRgba(13, 11, true))); },
     PNG_ERROR_DATA_LONG, false},
    {"PlainDataInAnAdam7Image",
     [] { return pngSimpleFile(pngIhdrData(13, 11, 8, 6, 1), idatOf(generatedRgba(13, 11, false))); },
     PNG_ERROR_DATA_SHORT, false},
    {"OneRowForAWholeImage", [] { return fileWith(pngIhdrData(64, 64, 8, 6), {}, scanlines(1, 256)); },
     PNG_ERROR_DATA_SHORT, false},
    {"FilterType5InTheLastRow",
     [] {
       auto raw = scanlines(3, 4);
       // Byte 10 is the filter of the third row. Filters 0 to 4 exist, so 5 is the first bad
       // value, and the two good rows before it show that every row's filter is checked.
       raw[10] = 5;
       return fileWith(pngIhdrData(4, 3, 8, 0), {}, raw);
     },
     PNG_ERROR_FILTER_TYPE, false},
    {"FilterType255", [] { return fileWith(pngIhdrData(4, 3, 8, 0), {}, scanlines(3, 4, 255)); },
     PNG_ERROR_FILTER_TYPE, false},
    {"FilterType5InAnAdam7Pass",
     [] {
       // 8x8 Adam7 grey 8: passes of 1, 1, 2, 4, 8, 16 and 32 pixels; damage pass 7's first row.
       auto raw = scanlines(1, 1); // pass 1
       // Passes 2 to 7 as rows and bytes per row. With their filter bytes the seven passes take 2,
       // 2, 3, 6, 10, 20 and 36 bytes, 79 in all.
       for (auto part : {scanlines(1, 1), scanlines(1, 2), scanlines(2, 2), scanlines(2, 4), scanlines(4, 4),
                         scanlines(4, 8)})
         raw.insert(raw.end(), part.begin(), part.end());
       // Pass 7 is the last 4 rows of 9 bytes, so this is byte 79 - 36 = 43, its first filter
       // byte.
       raw[raw.size() - 4 * 9] = 5;
       return fileWith(pngIhdrData(8, 8, 8, 0, 1), {}, raw);
     },
     PNG_ERROR_FILTER_TYPE, false},
    // Palette indexes.
    {"PaletteIndexOutside",
     [] { return fileWith(pngIhdrData(4, 2, 8, 3), {plte(4)}, {0, 0, 1, 2, 3, 0, 3, 2, 1, 4}); },
     PNG_ERROR_PALETTE_INDEX, false},
    {"PaletteMissing", [] { return fileWith(pngIhdrData(4, 2, 8, 3), {}, scanlines(2, 4)); }, PNG_ERROR_PALETTE_INDEX,
     false},
    {"PackedPaletteIndexOutside",
     [] { return fileWith(pngIhdrData(4, 2, 2, 3), {plte(3)}, {0, 0x1A, 0, 0x1B}); }, // index 3 in row 2
     PNG_ERROR_PALETTE_INDEX_PACKED, false},
    {"PackedPaletteMissing", [] { return fileWith(pngIhdrData(9, 1, 1, 3), {}, scanlines(1, 2)); },
     PNG_ERROR_PALETTE_INDEX_PACKED, false},
};

class PngCorrupt : public testing::TestWithParam<CorruptCase> {};

// The same holder is decoded into twice, first with a good file and then with the damaged one, so
// a result left over from the first call would show.
TEST_P(PngCorrupt, GivesItsCodeAndNoImage) {
  const CorruptCase& c = GetParam();
  const std::vector<uint8_t> file = c.file();
  // Start from a holder with pixels in it: an error must leave it empty, not as it was.
  const PngImage previous = pngMake(PngSpec{});
  ClPngPixels pixels;
  uint32_t w = 7, h = 7;
  // An assert, not an expectation: if this decode failed, the holder would already be empty and
  // the checks below would prove nothing.
  ASSERT_EQ(pngDecode(&pixels, &w, &h, previous.file.data(), previous.file.size()), PNG_OK);
  // Read after the good decode, whose own allocations must not count against the damaged file.
  const uint64_t allocationsBefore = pngDebugAllocationCount();
  EXPECT_EQ(pngDecode(&pixels, &w, &h, file.data(), file.size()), c.expected);
  EXPECT_TRUE(pixels.empty());
  EXPECT_EQ(pixels.data(), nullptr);
  // The sizes are cleared on an error as well, so a caller cannot pair the old dimensions with a
  // null pointer.
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  if (c.beforeAllocation) {
    EXPECT_EQ(pngDebugAllocationCount(), allocationsBefore) << "allocated before refusing";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngCorrupt, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CorruptCase>& row) { return std::string(row.param.name); });

TEST(PngCorruptKinds, EveryDamagedSignatureByte) {
  const std::vector<uint8_t> good = goodGrey();
  for (size_t i = 0; i < 8; ++i) {
    // The lowest bit, the highest bit and all bits. An XOR with a value other than zero always
    // changes the byte, and the file keeps its length, so the signature is the only thing wrong.
    for (uint8_t x : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      std::vector<uint8_t> f = good;
      f[i] ^= x;
      EXPECT_EQ(decodeOurs(f).code, PNG_ERROR_SIGNATURE) << "byte " << i << " ^ " << int(x);
    }
  }
}

TEST(PngCorruptKinds, TextModeLineEndConversions) {
  const std::vector<uint8_t> good = goodGrey();
  const std::vector<uint8_t> lf = {0x0A}, cr = {0x0D}, crlf = {0x0D, 0x0A};
  // The signature is 89 50 4E 47 0D 0A 1A 0A, and each conversion breaks it at a different place.
  // LF to CR LF makes byte 5 0x0D; CR LF to LF makes byte 4 0x0A; CR to CR LF makes byte 6 0x0A;
  // CR LF to CR makes byte 5 0x1A.
  EXPECT_EQ(decodeOurs(replaceAll(good, lf, crlf)).code, PNG_ERROR_SIGNATURE) << "LF written as CR LF";
  EXPECT_EQ(decodeOurs(replaceAll(good, crlf, lf)).code, PNG_ERROR_SIGNATURE) << "CR LF read as LF";
  EXPECT_EQ(decodeOurs(replaceAll(good, cr, crlf)).code, PNG_ERROR_SIGNATURE) << "CR written as CR LF";
  EXPECT_EQ(decodeOurs(replaceAll(good, crlf, cr)).code, PNG_ERROR_SIGNATURE) << "CR LF read as CR";
}

TEST(PngCorruptKinds, OnlyTheAllowedDepthsOfEachColourType) {
  // The allowed pairs, written out; every other type or depth is refused before pixels.
  const std::vector<std::pair<int, int>> allowed = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                                    {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  // All 256 colour types are tried, so a check that looked only at the low bits would be caught:
  // type 8 would pass for 0 and 10 for 2.
  for (int type = 0; type < 256; ++type) {
    for (int depth : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 32, 99, 255}) {
      const std::vector<uint8_t> f = sized(4, 1, static_cast<uint8_t>(depth), static_cast<uint8_t>(type));
      const bool typeOk = type == 0 || type == 2 || type == 3 || type == 4 || type == 6;
      const bool pairOk = std::find(allowed.begin(), allowed.end(), std::make_pair(type, depth)) != allowed.end();
      const int32_t code = decodeOurs(f).code;
      // The type is judged before the depth: a bad type gives the colour type code even when the
      // depth is bad as well. For an allowed pair only the depth code is ruled out, because the
      // single data byte is too short for many formats and type 3 has no palette here, so the
      // final result varies.
      if (!typeOk) EXPECT_EQ(code, PNG_ERROR_COLOUR_TYPE) << type << "/" << depth;
      else if (!pairOk) EXPECT_EQ(code, PNG_ERROR_BIT_DEPTH) << type << "/" << depth;
      else EXPECT_NE(code, PNG_ERROR_BIT_DEPTH) << type << "/" << depth;
    }
  }
}

TEST(PngCaps, TheLimitsThemselvesPassTheSizeCheck) {
  // 16384 x 4096 x 4 is exactly 256 MiB: allowed by the caps, so the decoder goes on to
  // ask for its blocks, which the tests' small heap refuses.
  for (const auto& size : {std::pair<uint32_t, uint32_t>{16384, 4096}, std::pair<uint32_t, uint32_t>{8192, 8192},
                           std::pair<uint32_t, uint32_t>{4096, 16384}}) {
    // Getting as far as the refused allocation shows that the cap is inclusive. The table holds
    // the neighbours just outside: 16384 x 4097 is 65536 bytes over and 8193 x 8192 is 32768 over.
    // Those are 1-bit grey files, so the cap counts four bytes for each pixel whatever the depth
    // in the file.
    const Decoded d = decodeOurs(sized(size.first, size.second));
    EXPECT_EQ(d.code, PNG_ERROR_NO_MEMORY) << size.first << "x" << size.second;
    EXPECT_TRUE(d.holderEmpty);
  }
}

TEST(PngCaps, AHundredThousandSquareAllocatesNothing) {
  const std::vector<uint8_t> f = sized(100000, 100000);
  // The file is built before the counter is read, so only the decoder's own allocations could move
  // it. Each side is already above 16384, which is enough for a refusal.
  const uint64_t before = pngDebugAllocationCount();
  EXPECT_EQ(decodeOurs(f).code, PNG_ERROR_TOO_LARGE);
  EXPECT_EQ(pngDebugAllocationCount(), before);
}

TEST(PngCaps, NullBufferWithoutSizeIsShort) {
  ClPngPixels pixels;
  // Both start at 1 so that the zeros checked below can only have been written by pngDecode.
  uint32_t w = 1, h = 1;
  // The size has to be tested before the signature is read, since there is no buffer to read it
  // from.
  EXPECT_EQ(pngDecode(&pixels, &w, &h, nullptr, 0), PNG_ERROR_FILE_SHORT);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
}

} // namespace
