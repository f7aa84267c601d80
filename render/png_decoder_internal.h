// PNG decoder internals, for its own files and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/png_decoder.h"

// Inflates the zlib stream in[0, inSize) into exactly out[0, outSize).
//  - Returns PNG_OK when the stream's final block ends with all outSize bytes written;
//    PNG_ERROR_DATA_SHORT when it ends sooner, PNG_ERROR_DATA_LONG when it would write
//    more, and the zlib, block and code errors of png_decoder.h otherwise.
//  - The Adler-32 and anything after the final block are not read. out may be null when
//    outSize is 0. On an error out[0, outSize) holds an undefined prefix.
int32_t pngInflateZlib(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize);

// The same over a raw DEFLATE stream (no zlib header).
int32_t pngInflateRaw(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize);

// Heap blocks the decoder has asked for since the process started (tests: a refused
// header allocates nothing).
uint64_t pngDebugAllocationCount();

// One Adam7 pass (or the whole image when not interlaced): the pixels of the pass are at
// (x0 + i * dx, y0 + j * dy) for i < width, j < height.
struct PngPass {
  uint32_t x0, y0, dx, dy;
  uint32_t width, height;
};

// The passes of an image of w x h (1 pass, or 7 when interlaced; passes may be empty).
// Returns the number of passes written to passes[0..7).
int32_t pngPasses(uint32_t w, uint32_t h, bool interlaced, PngPass passes[7]);

// Bytes of the filtered scanlines of all passes (one filter byte per row), in 64 bits.
uint64_t pngScanlineBytes(uint32_t w, uint32_t h, bool interlaced, uint32_t bitsPerPixel);
