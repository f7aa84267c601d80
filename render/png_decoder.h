// PNG decoder: a whole PNG file in memory becomes 8-bit RGBA pixels on the CPU, with the
// engine's own inflater (zlib streams with stored, fixed and dynamic Huffman blocks).
//  - Every colour type and bit depth, scanline filters 0-4, Adam7 interlacing, PLTE and
//    tRNS (palette alpha, grey and RGB keys). 16-bit samples keep their high byte; grey of
//    1, 2 or 4 bits scales as value x 255 / (2^depth - 1); a palette index outside the
//    palette is an error. Ancillary chunks are skipped; chunk CRCs and the Adler-32 are
//    not verified.
//  - The file is untrusted: each side is at most PNG_MAX_SIDE and width x height x 4 at
//    most PNG_MAX_PIXEL_BYTES, checked (in 64 bits) before anything is allocated. The
//    compressed data must inflate to exactly the bytes the scanlines need (summed over
//    the passes of an interlaced image): less or more is an error.
//  - Pure function of its inputs; any thread may call it. Working memory and the result
//    come from heap 4 (before memory is up every decode gives PNG_ERROR_NO_MEMORY);
//    nothing is allocated per pixel. A single IDAT chunk is inflated where it lies;
//    several are first joined in one block.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t PNG_MAX_SIDE = 16384;
constexpr uint64_t PNG_MAX_PIXEL_BYTES = uint64_t(256) << 20;

// Result codes (0 success). Callers only test for != 0; the numbers stay fixed because
// pngdecode prints them and tests pin them.
constexpr int32_t PNG_OK = 0;
// File and chunk layout.
constexpr int32_t PNG_ERROR_FILE_SHORT = 27;           // fewer than 29 bytes
constexpr int32_t PNG_ERROR_SIGNATURE = 28;            // bytes 0-7 are not the PNG signature
constexpr int32_t PNG_ERROR_NO_IHDR = 29;              // the first chunk is not IHDR
constexpr int32_t PNG_ERROR_CHUNK_HEADER_PAST_END = 30; // also: IEND missing
constexpr int32_t PNG_ERROR_COLOUR_TYPE = 31;          // not 0, 2, 3, 4 or 6
constexpr int32_t PNG_ERROR_COMPRESSION_METHOD = 32;
constexpr int32_t PNG_ERROR_FILTER_METHOD = 33;
constexpr int32_t PNG_ERROR_INTERLACE_METHOD = 34;
constexpr int32_t PNG_ERROR_CHUNK_DATA_PAST_END = 35;
constexpr int32_t PNG_ERROR_FILTER_TYPE = 36;          // a scanline filter above 4
constexpr int32_t PNG_ERROR_BIT_DEPTH = 37;            // not allowed for the colour type
constexpr int32_t PNG_ERROR_PALETTE_SIZE = 38;         // more than 256 entries
constexpr int32_t PNG_ERROR_TRNS_PALETTE = 39;         // more entries than the palette
constexpr int32_t PNG_ERROR_TRNS_GREY = 40;            // length not 2
constexpr int32_t PNG_ERROR_TRNS_RGB = 41;             // length not 6
constexpr int32_t PNG_ERROR_TRNS_ALPHA = 42;           // colour type 4 or 6
constexpr int32_t PNG_ERROR_PALETTE_INDEX = 46;        // 8-bit index outside the palette
constexpr int32_t PNG_ERROR_PALETTE_INDEX_PACKED = 47; // 1-, 2- or 4-bit index outside it
constexpr int32_t PNG_ERROR_NO_DATA = 48;              // no IDAT, or only empty ones
constexpr int32_t PNG_ERROR_CHUNK_LENGTH = 63;         // above 2147483647
constexpr int32_t PNG_ERROR_CRITICAL_CHUNK = 69;       // unknown chunk, first letter not lower case
// zlib stream.
constexpr int32_t PNG_ERROR_ZLIB_SHORT = 53;           // fewer than 2 bytes
constexpr int32_t PNG_ERROR_ZLIB_CHECK = 24;           // (CMF x 256 + FLG) not a multiple of 31
constexpr int32_t PNG_ERROR_ZLIB_METHOD = 25;          // method not 8 or window field above 7
constexpr int32_t PNG_ERROR_ZLIB_DICTIONARY = 26;      // preset dictionary flag set
// DEFLATE blocks.
constexpr int32_t PNG_ERROR_BLOCK_TYPE = 20;           // block type 3
constexpr int32_t PNG_ERROR_STORED_LENGTH = 21;        // LEN and NLEN do not add up to 65535
constexpr int32_t PNG_ERROR_STORED_PAST_END = 23;      // stored bytes run past the data
constexpr int32_t PNG_ERROR_HEADER_PAST_END = 52;      // block header or stored lengths
constexpr int32_t PNG_ERROR_SYMBOL_PAST_END = 10;      // a Huffman symbol runs past the data
constexpr int32_t PNG_ERROR_CODE_OUTSIDE_TREE = 11;    // a bit pattern no code was given
constexpr int32_t PNG_ERROR_DISTANCE_TOO_FAR = 18;     // behind the start of the output
constexpr int32_t PNG_ERROR_EXTRA_PAST_END = 51;       // extra bits of a length or distance
// Dynamic Huffman code descriptions.
constexpr int32_t PNG_ERROR_CODE_LENGTH_SET = 13;      // code-length code over-subscribed or empty
constexpr int32_t PNG_ERROR_REPEAT_NO_PREVIOUS = 14;   // code 16 before any length
constexpr int32_t PNG_ERROR_REPEAT_PAST_END = 15;      // a repeat past HLIT + HDIST lengths
constexpr int32_t PNG_ERROR_CODE_LENGTH_SYMBOL = 16;   // a code-length symbol outside its tree
constexpr int32_t PNG_ERROR_TREE_HEADER_PAST_END = 49; // counts or code-length code lengths
constexpr int32_t PNG_ERROR_TREE_LENGTHS_PAST_END = 50; // literal/length and distance lengths
constexpr int32_t PNG_ERROR_CODE_SET = 64;             // lengths over-subscribed, or no end code
// Sizes, memory, exact data and reserved symbols.
constexpr int32_t PNG_ERROR_ZERO_SIZE = 80;            // width or height 0
constexpr int32_t PNG_ERROR_TOO_LARGE = 81;            // a side or the pixel bytes over the caps
constexpr int32_t PNG_ERROR_NO_MEMORY = 82;            // heap 4 refused a block
constexpr int32_t PNG_ERROR_DATA_SHORT = 83;           // fewer bytes than the scanlines need
constexpr int32_t PNG_ERROR_DATA_LONG = 84;            // more bytes than the scanlines need
constexpr int32_t PNG_ERROR_LENGTH_SYMBOL = 85;        // literal/length symbol 286 or 287
constexpr int32_t PNG_ERROR_DISTANCE_SYMBOL = 86;      // distance symbol 30 or 31
constexpr int32_t PNG_ERROR_TOO_MANY_LENGTH_CODES = 87; // HLIT above 286
constexpr int32_t PNG_ERROR_TOO_MANY_DISTANCE_CODES = 88; // HDIST above 30

// The decoded pixels: width x height x 4 bytes, R G B A, rows top to bottom, in one block
// of heap 4 that the holder frees. Move-only.
class ClPngPixels {
public:
  ClPngPixels() = default;
  ~ClPngPixels() { reset(); }
  ClPngPixels(ClPngPixels&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
    other.m_data = nullptr;
    other.m_size = 0;
  }
  ClPngPixels& operator=(ClPngPixels&& other) noexcept;
  ClPngPixels(const ClPngPixels&) = delete;
  ClPngPixels& operator=(const ClPngPixels&) = delete;

  const uint8_t* data() const { return m_data; }
  uint8_t* data() { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  // Frees the block; the holder is empty afterwards.
  void reset();
  // Takes ownership of a heap-4 block of `size` bytes (the decoder's hand-over).
  void adopt(uint8_t* block, size_t size);

private:
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

// Decodes the PNG file data[0, size).
//  - Returns PNG_OK with *outPixels holding width x height x 4 bytes and *outWidth,
//    *outHeight the image size (each 1..PNG_MAX_SIDE).
//  - Returns one of the PNG_ERROR_ codes otherwise; the outputs are then empty (no
//    pixels, 0 x 0), never partial.
//  - What *outPixels held before is freed first. data may be null when size is 0.
int32_t pngDecode(ClPngPixels* outPixels, uint32_t* outWidth, uint32_t* outHeight, const void* data, size_t size);
