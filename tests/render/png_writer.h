// A PNG generator for the decoder's tests and benchmark, written independently of the
// decoder: it draws samples, derives the RGBA an exact decoder must give from the samples
// themselves (not from bytes), and encodes them with zlib under any filter, compression
// level, strategy, chunk split and set of extra chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

constexpr int kFilterMixed = 5;    // rows cycle through filters 0-4
constexpr int kFilterAdaptive = 6; // per row the filter with the least sum of |bytes|

// Where an extra chunk goes.
enum ChunkPlace { BEFORE_PLTE, BEFORE_IDAT, AFTER_IDAT };

struct ExtraChunk {
  std::string type; // four letters
  std::vector<uint8_t> data;
  ChunkPlace place;
};

struct PngSpec {
  uint32_t width = 8;
  uint32_t height = 8;
  uint8_t colourType = 6;
  uint8_t depth = 8;
  bool interlaced = false;
  int filter = kFilterMixed;   // 0-4 forced, kFilterMixed or kFilterAdaptive
  int zlibLevel = 6;           // 0-9
  int zlibStrategy = 0;        // Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED
  int zlibWindowBits = 15;     // 9-15
  size_t idatChunkBytes = 0;   // 0: one IDAT chunk
  bool emptyIdats = false;     // an empty IDAT before, between each pair and after
  uint32_t seed = 1;
  int paletteEntries = -1;     // colour type 3: -1 for 2^depth (at most 256)
  int trnsEntries = -1;        // colour type 3: -1 for no tRNS
  bool key = false;            // colour types 0 and 2: a tRNS key that some pixels hit
  bool plteInRgb = false;      // a suggested palette in a colour type 2 or 6 image
  bool smooth = false;         // gradients (compress well) instead of random samples
  std::vector<ExtraChunk> extra;
};

struct PngImage {
  std::vector<uint8_t> file;
  std::vector<uint8_t> rgba;     // width x height x 4, what the decoder must give
  std::vector<uint16_t> samples; // width x height x channels, raw sample values
  uint32_t width = 0;
  uint32_t height = 0;
};

// Channels of a colour type (0 for an invalid one).
int pngChannels(int colourType);

// Builds the image of `spec`.
PngImage pngMake(const PngSpec& spec);

// [SECTION] Pieces for hand-made files

// One chunk: length, type, data, CRC (correct unless crcXor is non-zero).
std::vector<uint8_t> pngChunk(const std::string& type, const std::vector<uint8_t>& data, uint32_t crcXor = 0);
// The 13 IHDR bytes.
std::vector<uint8_t> pngIhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                 uint8_t interlace = 0, uint8_t compression = 0, uint8_t filterMethod = 0);
// Signature followed by the given chunks.
std::vector<uint8_t> pngAssemble(const std::vector<std::vector<uint8_t>>& chunks);
// A whole file: signature, IHDR, IDAT(zlibData), IEND.
std::vector<uint8_t> pngSimpleFile(const std::vector<uint8_t>& ihdrData, const std::vector<uint8_t>& zlibData);
// zlib-compresses bytes (level, strategy, window bits as deflateInit2 takes them).
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& bytes, int level = 6, int strategy = 0, int windowBits = 15);
// Wraps a raw DEFLATE stream in a zlib header (0x78 0x9C) and the Adler-32 of `plain`.
std::vector<uint8_t> zlibWrap(const std::vector<uint8_t>& deflate, const std::vector<uint8_t>& plain);

// Writes DEFLATE bit streams by hand (least significant bit first; Huffman codes most
// significant bit first, as the format stores them).
class BitWriter {
public:
  void bits(uint32_t value, int count);
  void huffman(uint32_t code, int length);
  // A fixed-Huffman literal/length symbol (0-287) and a fixed distance symbol (0-31).
  void fixedLiteral(uint32_t symbol);
  void fixedDistance(uint32_t symbol);
  // Pads to a byte boundary with zeros.
  void align();
  // Bits written so far.
  size_t bitCount() const { return m_bytes.size() * 8 + static_cast<size_t>(m_count); }
  std::vector<uint8_t> bytes() const;

private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_acc = 0;
  int m_count = 0;
};

// [SECTION] Outside truth

// stb_image's decode of a PNG file into RGBA (empty when it refuses the file).
std::vector<uint8_t> stbDecode(const std::vector<uint8_t>& file, int* width, int* height);
// The same without keeping the pixels (the benchmark's stb_image side).
bool stbDecodeAndFree(const uint8_t* data, size_t size, int* width, int* height);

} // namespace pngtest
