#include "foundation/memory/allocator.h"

void* ClOneWayMemoryAllocator::allocateAligned(size_t size, size_t alignment) {
  if (!start || !current) return nullptr;
  if (alignment == 0) alignment = 1;
  const uintptr_t at = reinterpret_cast<uintptr_t>(current);
  const uintptr_t misalign = at % alignment;
  const uintptr_t address = misalign ? at + (alignment - misalign) : at;
  const uintptr_t used = address - reinterpret_cast<uintptr_t>(start);
  // The owner sizes its frames to stay within capacity; a frame that would not is refused
  // rather than allowed to write past the block.
  if (address < at || used > capacity || size > capacity - used) return nullptr;
  current = reinterpret_cast<char*>(address + size);
  if (current > highWater) highWater = current;
  return reinterpret_cast<void*>(address);
}

int32_t ClOneWayMemoryAllocator::reset() {
  current = start;
  return 1;
}
