// What the asset generators (fontgen, atlaspack) share: RGBA images, PNG in and out,
// whole files, and the checks of their command lines.
//
// PNG decoding is the engine's own decoder (render/png_decoder.h), which takes its memory
// from the engine's heaps: a tool brings them up once with assetioMemoryUp before it
// decodes. PNG encoding is libpng's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AssetImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba; // width x height x 4, rows top to bottom, not premultiplied

  uint8_t* at(int32_t x, int32_t y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* at(int32_t x, int32_t y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Files larger than this are refused before they are read.
constexpr uint64_t ASSETIO_MAX_FILE_BYTES = 64ull << 20;

// Encodes image as an 8-bit RGBA PNG. false with *error.
bool assetioEncodePng(const AssetImage& image, std::vector<uint8_t>* png, std::string* error);
// Brings the engine's memory up once for the process (later calls do nothing), sized
// for decoding one image of largestSide x largestSide pixels at a time; it is taken down
// at exit. false with *error when the size is outside 1-16384 or the memory is refused.
bool assetioMemoryUp(int32_t largestSide, std::string* error);
// Decodes a PNG file to RGBA (8 bits a channel, as the engine reads it). The size is read
// first and an image wider or higher than maxSide is refused before it is decoded. false
// with *error (also before assetioMemoryUp, or for an image larger than it was sized
// for).
bool assetioDecodePng(const std::vector<uint8_t>& bytes, int32_t maxSide, AssetImage* image, std::string* error);

// Reads a whole file of at most ASSETIO_MAX_FILE_BYTES. false with *error naming it.
bool assetioReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
// Writes bytes to path through a temporary file beside it and a rename, so no half file
// is left. false with *error naming it.
bool assetioWriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// A decimal or 0x-hexadecimal integer in [low, high], the whole text. false otherwise.
bool assetioParseInt(const std::string& text, int64_t low, int64_t high, int64_t* value);
// A comma-separated list of such integers, none twice, at least one, at most maxCount.
bool assetioParseIntList(const std::string& text, int64_t low, int64_t high, size_t maxCount, std::vector<int64_t>* values);
// 1-63 letters, digits, '_' or '-': safe as a file name and as a name inside the files.
bool assetioPlainName(const std::string& name);

struct AssetRect {
  int32_t width = 0; // a cell: the image with its padding
  int32_t height = 0;
};

struct AssetPlacement {
  int32_t page = 0;
  int32_t x = 0; // the cell's top-left corner on its page
  int32_t y = 0;
};

// Packs cells onto square pages of pageSide pixels in rows, tallest first, each on the
// first row or page with room (ties keep their order, so the layout depends only on the
// input). Cells of zero width or height
// take no room (placed at page 0, 0, 0). *pages receives the pages used. false when a
// cell is larger than a page or more than maxPages pages would be needed.
bool assetioPack(const std::vector<AssetRect>& cells, int32_t pageSide, int32_t maxPages, std::vector<AssetPlacement>* out, int32_t* pages);
