// General allocator over one caller-supplied block.
//
// [SECTION] Chunk helpers
// [SECTION] Owner registry
// [SECTION] Bins
// [SECTION] Allocation and free
// [SECTION] ClGenericMemoryAllocator
//
// Allocation order: the bins (exact bins below 1024 bytes, then power-of-two bins cut in
// 16), then the top chunk; when neither can serve, null. Every chunk handed out has its
// bit set in the chunk-start bitmap and its owner word written after it.
//
// Under the address sanitizer the block is poisoned except for the state chunk and the
// bytes each caller asked for: the boundary tags (head, footer and owner words), the free
// lists' links, free chunks and the top chunk. So a use after free, an overrun into the
// next chunk's tags or a read of the slack after a block is reported where it happens.
// The allocator reaches its own tags only through the accessors below, which open the
// word for the one access.

#include "foundation/memory/generic_allocator_internal.h"

#include "foundation/debug/assert.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define PM_GENERIC_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PM_GENERIC_POISONS 1
#endif
#endif
#if defined(PM_GENERIC_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// [SECTION] Poisoning

#if defined(PM_GENERIC_POISONS)
inline void poison(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void unpoison(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
inline void poison(const void*, size_t) {}
inline void unpoison(const void*, size_t) {}
#endif

// One tag word, opened for one read or write and closed again.
template <typename T>
inline T tagRead(const T* word) {
  unpoison(word, sizeof(T));
  const T value = *word;
  poison(word, sizeof(T));
  return value;
}
template <typename T>
inline void tagWrite(T* word, T value) {
  unpoison(word, sizeof(T));
  *word = value;
  poison(word, sizeof(T));
}

// [SECTION] Chunk helpers

inline size_t headOf(const HeapChunk* c) { return tagRead(&c->head); }
inline void setHead(HeapChunk* c, size_t v) { tagWrite(&c->head, v); }
inline size_t footerOf(const HeapChunk* c) { return tagRead(&c->prevFooter); }
inline void setFooter(HeapChunk* c, size_t v) { tagWrite(&c->prevFooter, v); }
inline HeapChunk* nextFreeOf(const HeapChunk* c) { return tagRead(&c->nextFree); }
inline void setNextFree(HeapChunk* c, HeapChunk* v) { tagWrite(&c->nextFree, v); }
inline HeapChunk* prevFreeOf(const HeapChunk* c) { return tagRead(&c->prevFree); }
inline void setPrevFree(HeapChunk* c, HeapChunk* v) { tagWrite(&c->prevFree, v); }

inline size_t chunkSize(const HeapChunk* c) { return headOf(c) & ~CHUNK_FLAGS; }
inline HeapChunk* chunkAt(void* address) { return static_cast<HeapChunk*>(address); }
inline HeapChunk* chunkPlus(HeapChunk* c, size_t bytes) { return chunkAt(reinterpret_cast<char*>(c) + bytes); }
inline HeapChunk* chunkMinus(HeapChunk* c, size_t bytes) { return chunkAt(reinterpret_cast<char*>(c) - bytes); }
inline void* chunkToMem(HeapChunk* c) { return reinterpret_cast<char*>(c) + 16; }
inline HeapChunk* memToChunk(const void* m) { return chunkAt(const_cast<char*>(static_cast<const char*>(m)) - 16); }
inline uintptr_t ownerWord(const GenericHeapState* s) { return reinterpret_cast<uintptr_t>(s) ^ GENERIC_ALLOCATOR_MARK; }

inline size_t requestToChunk(size_t request) {
  const size_t padded = (request + CHUNK_OVERHEAD + CHUNK_ALIGN - 1) & ~(CHUNK_ALIGN - 1);
  return padded < CHUNK_MIN ? CHUNK_MIN : padded;
}

inline size_t bitOf(const GenericHeapState* s, const HeapChunk* c) {
  return static_cast<size_t>(reinterpret_cast<const char*>(c) - s->firstChunk) / CHUNK_ALIGN;
}
inline void markStart(GenericHeapState* s, HeapChunk* c) {
  const size_t b = bitOf(s, c);
  s->startBits[b >> 6] |= uint64_t(1) << (b & 63);
}
inline void clearStart(GenericHeapState* s, HeapChunk* c) {
  const size_t b = bitOf(s, c);
  s->startBits[b >> 6] &= ~(uint64_t(1) << (b & 63));
}
inline bool isStart(const GenericHeapState* s, const HeapChunk* c) {
  const size_t b = bitOf(s, c);
  return (s->startBits[b >> 6] >> (b & 63)) & 1;
}

// [SECTION] Owner registry
// Live states, so that a free through one allocator reaches the owner of the block.
// Written by init and the destructor, which run in the single-threaded set-up phases or
// under the allocator lock.

constexpr int kMaxLiveStates = 64;
GenericHeapState* g_liveStates[kMaxLiveStates];

void registerState(GenericHeapState* s) {
  for (auto& slot : g_liveStates) {
    if (!slot) {
      slot = s;
      return;
    }
  }
  // Registry full: the state still serves frees made through its own allocator.
}

void unregisterState(GenericHeapState* s) {
  for (auto& slot : g_liveStates)
    if (slot == s) slot = nullptr;
}

// True when `mem` is the payload of a chunk in use in state s: inside the chunk area,
// on a chunk start recorded in the bitmap, marked in use, and followed by s's owner word.
bool ownsInUse(const GenericHeapState* s, const void* mem) {
  if (!s || s->magic != ownerWord(s)) return false;
  const char* p = static_cast<const char*>(mem);
  const char* chunkBegin = s->firstChunk + 16;
  const char* topMem = reinterpret_cast<const char*>(s->top) + 16;
  if (p < chunkBegin || p >= topMem) return false;
  if ((static_cast<size_t>(p - chunkBegin) & (CHUNK_ALIGN - 1)) != 0) return false;
  const HeapChunk* c = memToChunk(mem);
  if (!isStart(s, c)) return false;
  if (!(headOf(c) & CHUNK_IN_USE)) return false;
  const size_t size = chunkSize(c);
  if (size < CHUNK_MIN || size > static_cast<size_t>(reinterpret_cast<const char*>(s->top) - reinterpret_cast<const char*>(c)))
    return false;
  const HeapChunk* next = reinterpret_cast<const HeapChunk*>(reinterpret_cast<const char*>(c) + size);
  return footerOf(next) == ownerWord(s);
}

// [SECTION] Bins

void binInsert(GenericHeapState* s, HeapChunk* c, size_t size) {
  const int32_t i = genericBinIndex(size);
  setPrevFree(c, nullptr);
  setNextFree(c, s->bins[i]);
  if (s->bins[i]) setPrevFree(s->bins[i], c);
  s->bins[i] = c;
  s->binMap[i >> 6] |= uint64_t(1) << (i & 63);
}

void binUnlink(GenericHeapState* s, HeapChunk* c) {
  const int32_t i = genericBinIndex(chunkSize(c));
  HeapChunk* const prev = prevFreeOf(c);
  HeapChunk* const next = nextFreeOf(c);
  if (prev)
    setNextFree(prev, next);
  else
    s->bins[i] = next;
  if (next) setPrevFree(next, prev);
  if (!s->bins[i]) s->binMap[i >> 6] &= ~(uint64_t(1) << (i & 63));
}

// First non-empty bin at index `from` or above, or -1.
int32_t binFirstFrom(const GenericHeapState* s, int32_t from) {
  if (from >= BIN_COUNT) return -1;
  int32_t word = from >> 6;
  uint64_t bits = s->binMap[word] & (~uint64_t(0) << (from & 63));
  while (true) {
    if (bits) return word * 64 + std::countr_zero(bits);
    if (++word >= BIN_WORDS) return -1;
    bits = s->binMap[word];
  }
}

// A free chunk of at least nb bytes, unlinked from its bin, or null.
HeapChunk* binTake(GenericHeapState* s, size_t nb) {
  const int32_t own = genericBinIndex(nb);
  if (own >= BIN_SMALL_COUNT) {
    // Sizes in the request's own bin vary: take the first that fits.
    for (HeapChunk* c = s->bins[own]; c; c = nextFreeOf(c)) {
      if (chunkSize(c) >= nb) {
        binUnlink(s, c);
        return c;
      }
    }
  }
  // Every chunk of a higher bin (and every chunk of an exact small bin) fits.
  const int32_t from = own < BIN_SMALL_COUNT ? own : own + 1;
  const int32_t i = binFirstFrom(s, from);
  if (i < 0) return nullptr;
  HeapChunk* c = s->bins[i];
  binUnlink(s, c);
  return c;
}

// [SECTION] Allocation and free

void* chunkAllocate(GenericHeapState* s, size_t request) {
  if (!s || request >= GENERIC_MAX_REQUEST) return nullptr;
  const size_t nb = requestToChunk(request);
  HeapChunk* c = binTake(s, nb);
  if (c) {
    const size_t size = chunkSize(c);
    const size_t rest = size - nb;
    if (rest >= CHUNK_MIN) {
      setHead(c, nb | CHUNK_PREV_IN_USE | CHUNK_IN_USE);
      HeapChunk* r = chunkPlus(c, nb);
      setHead(r, rest | CHUNK_PREV_IN_USE);
      setFooter(chunkPlus(r, rest), rest);
      binInsert(s, r, rest);
      setFooter(r, ownerWord(s));
    } else {
      setHead(c, size | CHUNK_PREV_IN_USE | CHUNK_IN_USE);
      HeapChunk* next = chunkPlus(c, size);
      setHead(next, headOf(next) | CHUNK_PREV_IN_USE);
      setFooter(next, ownerWord(s));
    }
  } else {
    if (s->topSize < nb + CHUNK_MIN) return nullptr;
    c = s->top;
    setHead(c, nb | CHUNK_PREV_IN_USE | CHUNK_IN_USE);
    s->top = chunkPlus(c, nb);
    s->topSize -= nb;
    setHead(s->top, s->topSize | CHUNK_PREV_IN_USE);
    setFooter(s->top, ownerWord(s));
  }
  markStart(s, c);
  ++s->inUseChunks;
  return chunkToMem(c);
}

// Frees a chunk already known to be in use in s. Its payload is poisoned first; every
// other byte it may merge with (tags, free chunks, the top) is poisoned already.
void chunkRelease(GenericHeapState* s, HeapChunk* c) {
  clearStart(s, c);
  --s->inUseChunks;
  size_t size = chunkSize(c);
  poison(chunkToMem(c), size - 16);
  if (!(headOf(c) & CHUNK_PREV_IN_USE)) {
    const size_t prevSize = footerOf(c);
    HeapChunk* prev = chunkMinus(c, prevSize);
    binUnlink(s, prev);
    c = prev;
    size += prevSize;
  }
  HeapChunk* next = chunkPlus(c, size);
  if (next == s->top) {
    s->top = c;
    s->topSize += size;
    setHead(c, s->topSize | CHUNK_PREV_IN_USE);
    return;
  }
  if (!(headOf(next) & CHUNK_IN_USE)) {
    const size_t nextSize = chunkSize(next);
    binUnlink(s, next);
    size += nextSize;
  }
  setHead(c, size | CHUNK_PREV_IN_USE);
  HeapChunk* after = chunkPlus(c, size);
  setFooter(after, size);
  setHead(after, headOf(after) & ~CHUNK_PREV_IN_USE);
  binInsert(s, c, size);
}

void* chunkAllocateAligned(GenericHeapState* s, size_t request, size_t alignment) {
  if (alignment <= CHUNK_ALIGN) return chunkAllocate(s, request);
  if (!s || alignment > GENERIC_MAX_ALIGNMENT) return nullptr;
  if (!std::has_single_bit(alignment)) {
    size_t a = 32;
    while (a < alignment) a <<= 1;
    alignment = a;
  }
  if (request >= GENERIC_MAX_REQUEST - alignment - CHUNK_MIN) return nullptr;
  char* mem = static_cast<char*>(chunkAllocate(s, request + alignment + CHUNK_MIN));
  if (!mem) return nullptr;
  if ((reinterpret_cast<uintptr_t>(mem) & (alignment - 1)) == 0) return mem;

  HeapChunk* c = memToChunk(mem);
  const size_t size = chunkSize(c);
  char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(mem) + alignment - 1) & ~(alignment - 1));
  size_t lead = static_cast<size_t>(aligned - mem);
  if (lead < CHUNK_MIN) {
    aligned += alignment;
    lead += alignment;
  }
  // The leading piece becomes a chunk in use of its own and is freed (coalescing with
  // whatever free chunk lies before it); the aligned chunk keeps the whole rest.
  HeapChunk* a = memToChunk(aligned);
  setHead(a, (size - lead) | CHUNK_PREV_IN_USE | CHUNK_IN_USE);
  setFooter(a, ownerWord(s));
  setHead(c, lead | (headOf(c) & CHUNK_PREV_IN_USE) | CHUNK_IN_USE);
  markStart(s, a);
  ++s->inUseChunks;
  chunkRelease(s, c);
  return aligned;
}

struct Walk {
  size_t freeBytes = 0, usedBytes = 0, largestFree = 0;
  int64_t usedChunks = 0, freeChunks = 0;
};

Walk walkChunks(const GenericHeapState* s) {
  Walk w;
  // The state chunk spans from the block's aligned start to firstChunk.
  w.usedBytes = static_cast<size_t>(s->firstChunk - (reinterpret_cast<const char*>(s) - 16));
  w.usedChunks = 1;
  const char* p = s->firstChunk;
  const char* top = reinterpret_cast<const char*>(s->top);
  while (p < top) {
    const auto* c = reinterpret_cast<const HeapChunk*>(p);
    const size_t size = chunkSize(c);
    if (size == 0) break; // damaged header: stop rather than loop
    if (headOf(c) & CHUNK_IN_USE) {
      w.usedBytes += size;
      ++w.usedChunks;
    } else {
      w.freeBytes += size;
      ++w.freeChunks;
      w.largestFree = std::max(w.largestFree, size);
    }
    p += size;
  }
  w.freeBytes += s->topSize;
  ++w.freeChunks;
  w.largestFree = std::max(w.largestFree, s->topSize);
  return w;
}

int32_t clampInt32(size_t v) { return v > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(v); }

} // namespace

int32_t genericBinIndex(size_t size) {
  if (size < 1024) return static_cast<int32_t>(size >> 4);
  const int fl = std::bit_width(size) - 1;
  const int sl = static_cast<int>((size >> (fl - 4)) & (BIN_SUBDIVISIONS - 1));
  const int32_t i = BIN_SMALL_COUNT + (fl - 10) * BIN_SUBDIVISIONS + sl;
  return i < BIN_COUNT ? i : BIN_COUNT - 1;
}

GenericHeapState* genericOwnerOf(const void* pointer) {
  for (GenericHeapState* s : g_liveStates)
    if (s && ownsInUse(s, pointer)) return s;
  return nullptr;
}

// [SECTION] ClGenericMemoryAllocator

namespace {

// The block goes back to its owner as plain memory (the sanitizer's view included).
void forgetState(GenericHeapState* s) {
  s->magic = 0;
  unregisterState(s);
  unpoison(s->blockStart, static_cast<size_t>(s->blockEnd - s->blockStart));
}

} // namespace

ClGenericMemoryAllocator::~ClGenericMemoryAllocator() {
  if (state) forgetState(state);
}

int32_t ClGenericMemoryAllocator::init(void* block, size_t size) {
  if (state) {
    forgetState(state);
    state = nullptr;
  }
  base = block;
  if (!block || size >= GENERIC_MAX_BLOCK) return 0;
  char* start = static_cast<char*>(block);
  char* end = start + size;
  char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + CHUNK_ALIGN - 1) & ~(CHUNK_ALIGN - 1));
  const size_t bitWords = (size / CHUNK_ALIGN + 63) / 64 + 1;
  const size_t stateChunkSize = requestToChunk(sizeof(GenericHeapState) + bitWords * sizeof(uint64_t));
  // Refuse a block that cannot hold the state, one smallest chunk and the end marker
  // (plus the padding the caller's alignment costs).
  if (size < static_cast<size_t>(aligned - start) + stateChunkSize + CHUNK_MIN * 2 + END_RESERVE) return 0;

  // Everything after the state is the chunks' and starts poisoned; the tags written
  // below open their words one at a time.
  unpoison(start, size);
  auto* stateChunk = chunkAt(aligned);
  stateChunk->prevFooter = 0;
  stateChunk->head = stateChunkSize | CHUNK_PREV_IN_USE | CHUNK_IN_USE;
  auto* s = static_cast<GenericHeapState*>(chunkToMem(stateChunk));
  std::memset(s, 0, sizeof(GenericHeapState));
  s->blockStart = start;
  s->blockEnd = end;
  s->firstChunk = aligned + stateChunkSize;
  s->startBits = reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(s) + sizeof(GenericHeapState));
  s->startBitWords = bitWords;
  std::memset(s->startBits, 0, bitWords * sizeof(uint64_t));
  s->inUseChunks = 1;

  char* fence = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(end - END_RESERVE) & ~(CHUNK_ALIGN - 1));
  s->top = chunkAt(s->firstChunk);
  s->topSize = static_cast<size_t>(fence - s->firstChunk);
  poison(s->firstChunk, static_cast<size_t>(end - s->firstChunk));
  setFooter(s->top, ownerWord(s));
  setHead(s->top, s->topSize | CHUNK_PREV_IN_USE);
  auto* endMarker = chunkAt(fence);
  setFooter(endMarker, size_t{0});
  setHead(endMarker, CHUNK_END_MARK);
  s->magic = ownerWord(s);
  state = s;
  registerState(s);
  return 1;
}

void* ClGenericMemoryAllocator::allocate(size_t size) {
  void* p = chunkAllocate(state, size);
  if (p) unpoison(p, size);
  return p;
}

void* ClGenericMemoryAllocator::allocateAligned(size_t size, size_t alignment) {
  void* p = chunkAllocateAligned(state, size, alignment);
  if (p) unpoison(p, size);
  return p;
}

void ClGenericMemoryAllocator::free(void* pointer) {
  if (!pointer) return;
  // The owner is whichever live state holds the block in use, this one tried first.
  GenericHeapState* owner = ownsInUse(state, pointer) ? state : genericOwnerOf(pointer);
  if (!owner) {
    PM_ASSERT(false && "freed a pointer that is no block in use of any heap (foreign, interior or already freed)");
    return;
  }
  chunkRelease(owner, memToChunk(pointer));
}

int32_t ClGenericMemoryAllocator::hasLiveAllocations() { return state && state->inUseChunks > 1 ? 1 : 0; }

int32_t ClGenericMemoryAllocator::largestFreeBlock() {
  if (!state) return 0;
  const Walk w = walkChunks(state);
  return w.largestFree > LARGEST_FREE_SLACK ? clampInt32(w.largestFree - LARGEST_FREE_SLACK) : 0;
}

void ClGenericMemoryAllocator::getStats(HeapStats* out) {
  if (!out) return;
  if (!state) {
    *out = HeapStats{};
    return;
  }
  const Walk w = walkChunks(state);
  out->freeBytes = clampInt32(w.freeBytes);
  out->usedBytes = clampInt32(w.usedBytes);
  out->largestFree = clampInt32(w.largestFree);
  out->usedChunks = static_cast<int32_t>(w.usedChunks);
  out->freeChunks = static_cast<int32_t>(w.freeChunks);
}
