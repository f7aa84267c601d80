// malloc-backed heap for sanitizer builds: every block is a real malloc block, so the
// address sanitizer sees overruns and leaks per block. The byte budget keeps exhaustion
// behaving as it does over a fixed block.
#include "foundation/memory/allocator.h"

#include "foundation/debug/assert.h"

#include <bit>
#include <climits>
#include <cstdlib>

namespace {
constexpr size_t kSlack = 2048;
int32_t clampInt32(size_t v) { return v > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(v); }

// Live allocators, so that a free through one reaches the owner of the block, as it does
// over the real heaps (a block of heap 7 may be given back through heap 3). Written by init
// and the destructor; read under the allocator lock.
constexpr int kMaxLive = 64;
ClSystemMemoryAllocator* g_live[kMaxLive];

void registerLive(ClSystemMemoryAllocator* a) {
  for (auto& slot : g_live) {
    if (slot == a) return;
  }
  for (auto& slot : g_live) {
    if (!slot) {
      slot = a;
      return;
    }
  }
}

void unregisterLive(ClSystemMemoryAllocator* a) {
  for (auto& slot : g_live)
    if (slot == a) slot = nullptr;
}
} // namespace

bool ClSystemMemoryAllocator::releaseOwned(void* pointer) {
  auto found = m_live.find(pointer);
  if (found == m_live.end()) return false;
  m_used -= found->second;
  m_live.erase(found);
  std::free(pointer);
  return true;
}

ClSystemMemoryAllocator::~ClSystemMemoryAllocator() {
  unregisterLive(this);
  // Blocks still live belong to callers that outlived the heap; give them back so the
  // leak checker reports the caller's leak once, not this allocator's.
  for (auto& [block, bytes] : m_live) std::free(block);
}

int32_t ClSystemMemoryAllocator::init(void* block, size_t size) {
  base = block;
  m_capacity = size;
  if (size) registerLive(this);
  else unregisterLive(this);
  return size ? 1 : 0;
}

void* ClSystemMemoryAllocator::allocate(size_t size) { return allocateAligned(size, 16); }

void* ClSystemMemoryAllocator::allocateAligned(size_t size, size_t alignment) {
  const size_t charged = size ? size : 1;
  if (m_capacity == 0 || charged > m_capacity - m_used) return nullptr;
  void* block = nullptr;
  if (alignment <= 16) {
    block = std::malloc(charged);
  } else {
    // Checked before rounding up, which would otherwise overflow for huge values.
    if (alignment > (size_t(1) << 30)) return nullptr;
    if (!std::has_single_bit(alignment)) {
      size_t a = 32;
      while (a < alignment) a <<= 1;
      alignment = a;
    }
    if (posix_memalign(&block, alignment, charged) != 0) block = nullptr;
  }
  if (!block) return nullptr;
  m_live.emplace(block, charged);
  m_used += charged;
  return block;
}

void ClSystemMemoryAllocator::free(void* pointer) {
  if (!pointer) return;
  if (releaseOwned(pointer)) return;
  for (ClSystemMemoryAllocator* other : g_live) {
    if (other && other != this && other->releaseOwned(pointer)) return;
  }
  PM_ASSERT(false && "freed a pointer that is no block in use of any heap (foreign or already freed)");
}

int32_t ClSystemMemoryAllocator::largestFreeBlock() {
  const size_t free = m_capacity - m_used;
  return free > kSlack ? clampInt32(free - kSlack) : 0;
}

void ClSystemMemoryAllocator::getStats(HeapStats* out) {
  if (!out) return;
  if (m_capacity == 0) {
    *out = HeapStats{};
    return;
  }
  out->freeBytes = clampInt32(m_capacity - m_used);
  out->usedBytes = clampInt32(m_used);
  out->largestFree = out->freeBytes;
  out->usedChunks = clampInt32(m_live.size() + 1);
  out->freeChunks = 1;
}
