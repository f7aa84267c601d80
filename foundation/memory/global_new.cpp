// Global operator new and delete for the game executable (and its dedicated test).
// Linked as a separate object library so no other binary has its allocations rerouted.
//  - new: heap 3 once it is registered, malloc before that, after shut-down begins and
//    on a thread inside a ClHeapForeignScope (calls into the GL driver).
//    A null result throws std::bad_alloc; the nothrow forms return null.
//  - delete: routed by address, never by a flag, so an object may be made before
//    start-up and deleted after it (or the other way round): a block inside a live
//    arena goes back to its heap, one inside a released arena is dropped (its memory is
//    already gone), anything else goes to free.
#include <cstdlib>
#include <new>

#include "foundation/memory/heap.h"
#include "foundation/memory/heap_internal.h"

#if !(defined(PELLMORA_SYSTEM_HEAP) && PELLMORA_SYSTEM_HEAP)

namespace {

void* allocateBlock(size_t size, size_t alignment) {
  if (heapRoutesNew() && !heapForeignScopeActive()) {
    return alignment > 16 ? heapAllocAligned(HEAP_SYSTEM_FAST, size, alignment) : heapAlloc(HEAP_SYSTEM_FAST, size);
  }
  const size_t bytes = size ? size : 1;
  if (alignment <= 16) return std::malloc(bytes);
  void* block = nullptr;
  return posix_memalign(&block, alignment, bytes) == 0 ? block : nullptr;
}

void* allocateOrThrow(size_t size, size_t alignment) {
  void* block = allocateBlock(size, alignment);
  if (!block) throw std::bad_alloc();
  return block;
}

void releaseBlock(void* pointer) noexcept {
  if (!pointer) return;
  switch (heapAddressKind(pointer)) {
    case HEAP_ADDRESS_LIVE: heapFree(HEAP_SYSTEM_FAST, pointer); break;
    case HEAP_ADDRESS_RETIRED: break;
    case HEAP_ADDRESS_FOREIGN: std::free(pointer); break;
  }
}

} // namespace

void* operator new(size_t size) { return allocateOrThrow(size, 16); }
void* operator new[](size_t size) { return allocateOrThrow(size, 16); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocateBlock(size, 16); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocateBlock(size, 16); }
void* operator new(size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) { return allocateOrThrow(size, static_cast<size_t>(a)); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateBlock(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateBlock(size, static_cast<size_t>(a));
}

void operator delete(void* p) noexcept { releaseBlock(p); }
void operator delete[](void* p) noexcept { releaseBlock(p); }
void operator delete(void* p, size_t) noexcept { releaseBlock(p); }
void operator delete[](void* p, size_t) noexcept { releaseBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { releaseBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { releaseBlock(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseBlock(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseBlock(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { releaseBlock(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { releaseBlock(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseBlock(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseBlock(p); }

#endif
