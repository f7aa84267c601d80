// Heap registry internals, for the registry, the global operator new and their tests.
#pragma once

#include "foundation/memory/heap.h"
#include "platform/mutex.h"

enum HeapAddressKind {
  HEAP_ADDRESS_FOREIGN = 0, // not in any block the registry mapped (malloc, stack, ...)
  HEAP_ADDRESS_LIVE = 1,    // inside a mapped block that is still up
  HEAP_ADDRESS_RETIRED = 2, // inside a block that memShutDown released
};

// Where `pointer` lies relative to the arenas the registry mapped. Lock-free; the ranges
// change only in the single-threaded start-up and shut-down.
HeapAddressKind heapAddressKind(const void* pointer);

// 1 once heap 3 is registered and until shut-down begins: the global operator new then
// uses heap 3, and malloc otherwise.
int32_t heapRoutesNew();

// The allocator lock (null while memory is down).
PlatformMutex* heapAllocatorLock();

// Heap 3's block and size as carved from heap 0 (null/0 while memory is down).
void* heapSystemFastBlock();
size_t heapSystemFastBytes();
