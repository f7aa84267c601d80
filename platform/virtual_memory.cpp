#include "platform/virtual_memory.h"

#include <sys/mman.h>

void* platformVirtualAlloc(size_t size) {
  if (size == 0) return nullptr;
  // Linux hands out anonymous mappings from the top of the address space down, which is
  // what the heaps were laid out for; pages are committed lazily on first touch.
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void platformVirtualFree(void* block, size_t size) {
  if (block) munmap(block, size);
}
