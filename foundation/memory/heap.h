// Heap registry: 16 numbered heaps, each a real allocator or an alias of heap 3.
//  - Callers pass a heap index; every call runs under the one allocator lock (a
//    recursive pooled lock, made before any heap exists).
//  - A block is given back with the index it came from or any alias of it; the owner is
//    found from the block itself, so a block of heap 4 may be freed through heap 3.
//  - Bad indexes, unregistered slots and aliases of unusable slots are refused: null
//    from the allocating calls, nothing from heapFree. An index outside 0-15 is a
//    caller's mistake and asserts (heap indexes come from code, never from files).
//  - memStartUp brings the registry up over a fresh arena; memShutDown takes it down.
//    Between the two, the global operator new (in the game executable) uses heap 3.
//  - Results: blocks or null; set-up, start-up and statistics 1 done / 0 refused.
#pragma once

#include <cstddef>
#include <cstdint>

class ClMemoryAllocatorInterface;
struct HeapStats;

constexpr int32_t HEAP_COUNT = 16;
constexpr int32_t HEAP_HW_FAST = 0;
constexpr int32_t HEAP_SYSTEM_FAST = 3;
constexpr int32_t HEAP_SYSTEM_SLOW = 4;
constexpr int32_t HEAP_SYSTEM_VIDEO = 5;
constexpr int32_t HEAP_AUDIO = 7;
constexpr int32_t HEAP_NAME_CHARS = 16;

// The game's arena and audio block (450 MiB and 64 MiB).
constexpr size_t HEAP_GAME_ARENA_BYTES = 0x1C200000;
constexpr size_t HEAP_GAME_AUDIO_BYTES = 0x4000000;

struct HeapSlot {
  int32_t registered;
  int32_t isAlias;
  ClMemoryAllocatorInterface* allocator; // null for aliases and free slots
  int32_t aliasOf;
  char name[HEAP_NAME_CHARS];            // "UNREG'ED" when free
};

// Allocation. Null when the heap is refused or exhausted.
void* heapAlloc(int32_t index, size_t size);
void* heapAllocAligned(int32_t index, size_t size, size_t alignment);
// Null, foreign and already freed pointers are ignored.
void heapFree(int32_t index, void* pointer);

// Slot `index` becomes an alias of heap 3 named `name` (at most 15 characters kept).
void heapRegisterAlias(int32_t index, const char* name);
// Slot `index` becomes free ("UNREG'ED").
void heapUnregister(int32_t index);

// Builds heaps 3 (all of heap 0's largest free block), 4 and 5 (aliases of 3) and 7
// (its own block of audioBytes). Returns 1, or 0 when heap 0 cannot give heap 3 its
// block (nothing is left registered beyond heap 0). A refused audio block is fatal.
int32_t heapSetUp(size_t audioBytes);
// Releases heaps 7, 5, 4 and 3 again; afterwards only heap 0 may be used.
void heapTearDown();

// Fetches every real heap's statistics under the lock (diagnosis after a failed
// allocation).
void heapCollectStats();
// The statistics of heap `index` (aliases resolved) into *out; 0 when refused.
int32_t heapGetStats(int32_t index, HeapStats* out);

// The record of slot `index` (read only), or null for an index outside 0-15.
const HeapSlot* heapGetSlot(int32_t index);

// Start-up: lock pool, allocator lock, arena of arenaBytes as heap 0, heapSetUp. On an
// arena failure shows "Error allocating Windows memory!" ("Out of Memory") and returns 0;
// the caller ends the process with exit code 1. Returns 1 when memory is up.
int32_t memStartUp(size_t arenaBytes, size_t audioBytes);
// Shut-down, after every engine object is gone: heapTearDown, the allocator lock, the
// arena. Blocks still held afterwards must not be used; giving them to operator delete
// is harmless.
void memShutDown();
// 1 between memStartUp and memShutDown.
int32_t memIsUp();

// While one of these lives on a thread, the game executable's global operator new serves
// that thread from malloc instead of heap 3: for calls into libraries whose objects may
// outlive the heaps (the GL driver keeps objects of its own until its exit handlers,
// which run after memShutDown). Nests; costs one thread-local counter.
class ClHeapForeignScope {
public:
  ClHeapForeignScope();
  ~ClHeapForeignScope();
  ClHeapForeignScope(const ClHeapForeignScope&) = delete;
  ClHeapForeignScope& operator=(const ClHeapForeignScope&) = delete;
};
// 1 while a ClHeapForeignScope lives on the calling thread.
int32_t heapForeignScopeActive();

// The largest run of unmapped address space of the process, in bytes (0 when the map
// cannot be read).
uint64_t memLargestFreeRange();
