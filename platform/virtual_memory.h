// Virtual memory: whole blocks of committed, read/write address space.
// Results: the block or null.
#pragma once

#include <cstddef>

// Maps `size` bytes of zeroed, read/write memory. Returns null when the system refuses
// (or for size 0). The block is released only by platformVirtualFree with the same size.
void* platformVirtualAlloc(size_t size);

// Unmaps a block from platformVirtualAlloc. Null is ignored.
void platformVirtualFree(void* block, size_t size);
