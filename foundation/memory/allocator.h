// Memory allocators behind the heap registry.
//  - ClGenericMemoryAllocator manages one caller-supplied block: boundary-tagged chunks,
//    size-class bins, a top chunk, coalescing on free, and an owner word after every chunk
//    in use so that a free finds the allocator that made the block.
//  - ClOneWayMemoryAllocator is a bump allocator for per-frame scratch memory.
//  - ClSystemMemoryAllocator forwards to malloc (sanitizer builds), with a byte budget;
//    like the generic allocator, a free through one instance reaches the block's owner.
//  - None of them locks: the heap registry's allocator lock serialises every call, and
//    none of them ever asks the operating system for memory.
//  - Results: blocks or null; init 1 / 0; hasLiveAllocations 1 / 0; sizes in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

// Chunk sizes include their overhead. All five are 0 for an allocator without a block.
struct HeapStats {
  int32_t freeBytes;   // top chunk plus every free chunk
  int32_t usedBytes;   // every chunk in use, the allocator's own state chunk included
  int32_t largestFree; // the larger of the top chunk and the largest free chunk
  int32_t usedChunks;  // the state chunk counts, so a fresh heap reports 1
  int32_t freeChunks;  // the top chunk counts, so a fresh heap reports 1
};

class ClMemoryAllocatorInterface {
public:
  virtual ~ClMemoryAllocatorInterface() = default;
  // A block of at least `size` bytes aligned to 16, or null when none is left. Size 0
  // gives a valid smallest block.
  virtual void* allocate(size_t size) = 0;
  // Alignment 16 or less is a plain allocate. A larger alignment that is not a power of
  // two is raised to the next power of two (48 gives 64).
  virtual void* allocateAligned(size_t size, size_t alignment) = 0;
  // Gives a block back. Null is ignored; foreign, interior and already freed pointers are
  // refused (nothing changes) and assert, being a caller's mistake.
  virtual void free(void* pointer) = 0;
  virtual int32_t hasLiveAllocations() = 0;
  // Takes the block [base, base + size) to manage. Returns 1, or 0 when the block is
  // refused (too small or too large); the allocator then has no state and every
  // allocation returns null.
  virtual int32_t init(void* base, size_t size) = 0;
  virtual int32_t reset() = 0;
  // The largest block one allocation could still get, less 2048 bytes; never negative.
  virtual int32_t largestFreeBlock() = 0;
  // Fills *out; allocators without statistics leave it as it was.
  virtual void getStats(HeapStats* out) = 0;
  virtual void flush() {}

  void* base = nullptr;
};

struct GenericHeapState;

class ClGenericMemoryAllocator final : public ClMemoryAllocatorInterface {
public:
  ClGenericMemoryAllocator() = default;
  ~ClGenericMemoryAllocator() override; // forgets its block; releases nothing
  ClGenericMemoryAllocator(const ClGenericMemoryAllocator&) = delete;
  ClGenericMemoryAllocator& operator=(const ClGenericMemoryAllocator&) = delete;

  void* allocate(size_t size) override;
  void* allocateAligned(size_t size, size_t alignment) override;
  void free(void* pointer) override;
  int32_t hasLiveAllocations() override;
  int32_t init(void* base, size_t size) override;
  int32_t reset() override { return 0; }
  int32_t largestFreeBlock() override;
  void getStats(HeapStats* out) override;

  GenericHeapState* state = nullptr;
};

class ClOneWayMemoryAllocator final : public ClMemoryAllocatorInterface {
public:
  // allocate(size) is allocateAligned(size, 1).
  void* allocate(size_t size) override { return allocateAligned(size, 1); }
  // The first address at or after `current` that is a multiple of `alignment` (any
  // value; 0 counts as 1). Null when the block would run past `capacity` bytes from
  // `start`, or when no block was given.
  void* allocateAligned(size_t size, size_t alignment) override;
  void free(void*) override {}
  int32_t hasLiveAllocations() override { return 0; }
  int32_t init(void*, size_t) override { return 0; }
  // current = start; highWater keeps its value. Returns 1.
  int32_t reset() override;
  int32_t largestFreeBlock() override { return 0; }
  void getStats(HeapStats*) override {}

  // Filled directly by the owner: start = current = highWater = the block.
  uint32_t capacity = 0;
  char* start = nullptr;
  char* current = nullptr;
  char* highWater = nullptr;
};

class ClSystemMemoryAllocator final : public ClMemoryAllocatorInterface {
public:
  void* allocate(size_t size) override;
  void* allocateAligned(size_t size, size_t alignment) override;
  void free(void* pointer) override;
  int32_t hasLiveAllocations() override { return m_live.empty() ? 0 : 1; }
  // Does not use the block; `size` becomes the byte budget. Returns 1 (0 for size 0).
  int32_t init(void* base, size_t size) override;
  int32_t reset() override { return 0; }
  int32_t largestFreeBlock() override;
  void getStats(HeapStats* out) override;
  ~ClSystemMemoryAllocator() override;

private:
  // Frees pointer when it is a live block of this allocator; false otherwise.
  bool releaseOwned(void* pointer);

  size_t m_capacity = 0;
  size_t m_used = 0;
  std::unordered_map<void*, size_t> m_live; // block -> bytes charged
};
