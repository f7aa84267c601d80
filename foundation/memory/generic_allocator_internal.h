// Layout of the general allocator's block, for the allocator and its tests.
//
// Block: [padding to 16][state chunk: head, GenericHeapState, chunk-start bitmap]
//        [chunks ...][top chunk][end marker]
// Chunk: prevFooter (8 bytes) | head (8 bytes) | payload ... ; the payload starts at +16.
//  - head = size | CHUNK_PREV_IN_USE (previous chunk in use) | CHUNK_IN_USE (this one in use).
//  - prevFooter of a chunk is the previous chunk's size when that one is free, else the
//    previous chunk's owner word (state address XOR GENERIC_ALLOCATOR_MARK).
//  - Free chunks are never adjacent to each other or to the top chunk (coalescing), so
//    the chunk before a free chunk and before the top is always in use.
//  - The bitmap holds one bit per 16 bytes from firstChunk: set exactly where a chunk in
//    use starts. free() tests it before it reads any header, so foreign, interior and
//    already freed pointers are refused without touching memory they point to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/memory/allocator.h"

constexpr uintptr_t GENERIC_ALLOCATOR_MARK = 0x58585858u;
constexpr size_t CHUNK_ALIGN = 16;
constexpr size_t CHUNK_OVERHEAD = 16; // head + owner word after the chunk
constexpr size_t CHUNK_MIN = 32;
constexpr size_t CHUNK_PREV_IN_USE = 1;
constexpr size_t CHUNK_IN_USE = 2;
constexpr size_t CHUNK_FLAGS = 7;
constexpr size_t CHUNK_END_MARK = 7;
constexpr size_t END_RESERVE = 32;  // room for the end marker chunk after the top
constexpr size_t LARGEST_FREE_SLACK = 2048;
// Requests at or above this fail at once; sizes and statistics stay 32-bit.
constexpr size_t GENERIC_MAX_REQUEST = (size_t(1) << 32) - 64;
// Blocks at or above this are refused by init (statistics are int32).
constexpr size_t GENERIC_MAX_BLOCK = (size_t(1) << 32) - 520 - 4096;
// Alignments above this are refused (keeps the padded request inside the request bound).
constexpr size_t GENERIC_MAX_ALIGNMENT = size_t(1) << 30;

constexpr int32_t BIN_SMALL_COUNT = 64;  // exact bins of 16-byte steps below 1024
constexpr int32_t BIN_SUBDIVISIONS = 16; // per power of two from 1024 up
constexpr int32_t BIN_COUNT = BIN_SMALL_COUNT + (47 - 10) * BIN_SUBDIVISIONS;
constexpr int32_t BIN_WORDS = (BIN_COUNT + 63) / 64;

struct HeapChunk {
  size_t prevFooter;
  size_t head;
  HeapChunk* nextFree; // free chunks only
  HeapChunk* prevFree;
};

struct GenericHeapState {
  uintptr_t magic; // state address XOR GENERIC_ALLOCATOR_MARK while the state is live
  char* blockStart;
  char* blockEnd;
  char* firstChunk;
  HeapChunk* top;
  size_t topSize;
  uint64_t* startBits;
  size_t startBitWords;
  int64_t inUseChunks; // the state chunk included
  uint64_t binMap[BIN_WORDS];
  HeapChunk* bins[BIN_COUNT];
};

// The bin a free chunk of `size` bytes is kept in.
int32_t genericBinIndex(size_t size);

// The live state whose block holds an in-use chunk with payload `pointer`, or null.
GenericHeapState* genericOwnerOf(const void* pointer);
