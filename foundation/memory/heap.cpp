// Heap registry.
//
// Start-up (memStartUp), in order: lock pool ready; allocator lock created; memory-up
// flag set and the 16 slots cleared; arena mapped and given to the static heap 0
// allocator; heapSetUp builds heaps 3, 4, 5 and 7; only then does operator new route to
// heap 3. Shut-down (memShutDown) stops the routing first, then heapTearDown, the
// allocator lock, the arena (remembered as retired), and clears the memory-up flag.

#include "foundation/memory/heap_internal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/concurrency/lock.h"
#include "foundation/debug/assert.h"
#include "foundation/memory/allocator.h"
#include "platform/fatal.h"
#include "platform/virtual_memory.h"

namespace {

#if defined(PELLMORA_SYSTEM_HEAP) && PELLMORA_SYSTEM_HEAP
using ClHeapAllocator = ClSystemMemoryAllocator;
#else
using ClHeapAllocator = ClGenericMemoryAllocator;
#endif

constexpr char kUnregisteredName[] = "UNREG'ED";

// Built at compile time so that g_table can be constant-initialised. The copy includes the
// terminator, 9 bytes in all, and slot{} has already zeroed the other 7 characters and each
// remaining field.
constexpr HeapSlot freeSlot() {
  HeapSlot slot{};
  for (size_t i = 0; i < sizeof(kUnregisteredName); ++i) slot.name[i] = kUnregisteredName[i];
  return slot;
}

struct SlotTable {
  HeapSlot slots[HEAP_COUNT];
  constexpr SlotTable() : slots{} {
    for (auto& slot : slots) slot = freeSlot();
  }
};

// constinit puts the free slots in place before any static constructor runs, so an early lookup
// finds unregistered slots, not uninitialised memory.
constinit SlotTable g_table;
PlatformMutex* g_allocatorLock = nullptr;
std::atomic<int32_t> g_memoryUp{0};
// Starts at 0 as a constant, so an operator new called from a static constructor sees no routing
// and uses malloc.
std::atomic<int32_t> g_routeNew{0};
// A static object, because heap 0 is the first heap and there is no other heap to hold it. The
// objects of heaps 3 and 7 are placed in blocks taken from heaps 0 and 3.
ClHeapAllocator g_heap0;

void* g_arena = nullptr;
size_t g_arenaBytes = 0;
void* g_audioBlock = nullptr;
size_t g_audioBytes = 0;
ClHeapAllocator* g_heap3 = nullptr;
ClHeapAllocator* g_heap7 = nullptr;
void* g_heap3Block = nullptr;
size_t g_heap3Bytes = 0;

// A start of 0 marks an empty record. Writers store bytes before start, and holds reads start
// first, so a reader that sees a new start also sees the size belonging to it.
struct AddressRange {
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> bytes{0};
  bool holds(uintptr_t p) const {
    const uintptr_t s = start.load(std::memory_order_acquire);
    // Subtracting after the p >= s test avoids computing s + bytes, which could wrap. With start
    // 0x1000 and bytes 0x100, 0x10FF gives 0xFF and is inside, while 0x1100 gives 0x100 and is
    // outside.
    return s && p >= s && p - s < bytes.load(std::memory_order_acquire);
  }
};
AddressRange g_liveRanges[2];     // arena, audio block
// A full start-up and shut-down retires two blocks, audio and arena, so the eight records cover
// the last four such cycles.
AddressRange g_retiredRanges[8];  // released blocks, oldest overwritten first
int g_nextRetired = 0;

void retireRange(void* block, size_t bytes) {
  AddressRange& r = g_retiredRanges[g_nextRetired];
  g_nextRetired = (g_nextRetired + 1) % 8;
  r.bytes.store(bytes, std::memory_order_release);
  r.start.store(reinterpret_cast<uintptr_t>(block), std::memory_order_release);
}

void forgetRetired(void* block, size_t bytes) {
  // A new mapping may reuse the address space of a retired one: the new one wins.
  const uintptr_t s = reinterpret_cast<uintptr_t>(block);
  for (auto& r : g_retiredRanges) {
    const uintptr_t rs = r.start.load();
    // Overlap test on half-open ranges, so blocks that merely touch do not match. A retired
    // 0x1000-0x1100 and a new block of 0x200 bytes at 0x1080 overlap, since 0x1000 < 0x1280 and
    // 0x1080 < 0x1100, and the record is emptied.
    if (rs && rs < s + bytes && s < rs + r.bytes.load()) r.start.store(0);
  }
}

// True for a slot index 0-15; any other index is a caller's mistake (heap indexes come
// from code, never from files).
bool slotIndexOk(int32_t index) {
  const bool ok = index >= 0 && index < HEAP_COUNT;
  PM_ASSERT(ok && "heap index outside 0-15");
  return ok;
}

// Copies at most 15 characters and zeroes the rest, so the name is always terminated and nothing
// of a longer earlier name remains. "System Video" takes 12 characters and 4 zeros; a null name
// gives 16 zeros.
void copyName(char* out, const char* name) {
  size_t i = 0;
  if (name)
    for (; i + 1 < HEAP_NAME_CHARS && name[i]; ++i) out[i] = name[i];
  std::memset(out + i, 0, HEAP_NAME_CHARS - i);
}

void setSlot(int32_t index, ClMemoryAllocatorInterface* allocator, const char* name) {
  HeapSlot& slot = g_table.slots[index];
  slot.isAlias = 0;
  slot.allocator = allocator;
  slot.aliasOf = 0;
  copyName(slot.name, name);
  slot.registered = 1;
}

// The allocator behind heap `index`, aliases followed one level; null when refused.
ClMemoryAllocatorInterface* resolve(int32_t index) {
  if (!slotIndexOk(index)) return nullptr;
  const HeapSlot* slot = &g_table.slots[index];
  if (!slot->registered) return nullptr;
  if (slot->isAlias) {
    // The alias target is range-checked here without the assert of slotIndexOk. A target that is
    // itself an alias is refused below, so a lookup cannot loop.
    if (slot->aliasOf < 0 || slot->aliasOf >= HEAP_COUNT) return nullptr;
    slot = &g_table.slots[slot->aliasOf];
    if (!slot->registered || slot->isAlias) return nullptr;
  }
  return slot->allocator;
}

// `which` must be the live range that describes `block`: 0 for the arena, 1 for the audio block.
// The caller's pointer and size are cleared through the references, so a second call does nothing.
void unmapLive(int which, void*& block, size_t& bytes) {
  if (!block) return;
  // The range stops being live before the memory goes, so that operator delete no longer hands its
  // addresses to a heap whose block is unmapped.
  g_liveRanges[which].start.store(0, std::memory_order_release);
  platformVirtualFree(block, bytes);
  retireRange(block, bytes);
  block = nullptr;
  bytes = 0;
}

} // namespace

void* heapAlloc(int32_t index, size_t size) {
  // One hold covers both the lookup and the allocator's work. The lock is shared by all heaps
  // because a free through one heap may have to update the records of another.
  ClLockScope hold(g_allocatorLock);
  ClMemoryAllocatorInterface* allocator = resolve(index);
  return allocator ? allocator->allocate(size) : nullptr;
}

void* heapAllocAligned(int32_t index, size_t size, size_t alignment) {
  ClLockScope hold(g_allocatorLock);
  ClMemoryAllocatorInterface* allocator = resolve(index);
  return allocator ? allocator->allocateAligned(size, alignment) : nullptr;
}

void heapFree(int32_t index, void* pointer) {
  ClLockScope hold(g_allocatorLock);
  if (ClMemoryAllocatorInterface* allocator = resolve(index)) allocator->free(pointer);
}

void heapRegisterAlias(int32_t index, const char* name) {
  if (!slotIndexOk(index)) return;
  HeapSlot& slot = g_table.slots[index];
  slot.isAlias = 1;
  slot.allocator = nullptr;
  slot.aliasOf = HEAP_SYSTEM_FAST;
  copyName(slot.name, name);
  slot.registered = 1;
}

void heapUnregister(int32_t index) {
  if (!slotIndexOk(index)) return;
  g_table.slots[index] = freeSlot();
}

const HeapSlot* heapGetSlot(int32_t index) {
  if (!slotIndexOk(index)) return nullptr;
  return &g_table.slots[index];
}

// Runs with heap 0 already registered, since each step allocates through the registry: heap 3's
// object and block come from heap 0, and heap 7's object from heap 3. heapTearDown has to undo
// this in reverse.
int32_t heapSetUp(size_t audioBytes) {
  void* object3 = heapAlloc(HEAP_HW_FAST, sizeof(ClHeapAllocator));
  if (!object3) return 0;
  auto* heap3 = new (object3) ClHeapAllocator();
  // Measured after object3 is allocated, because heap 3 then takes the whole largest block. Taking
  // that block first could leave heap 0 no room for the allocator object.
  const int32_t largest = g_heap0.largestFreeBlock();
  void* block3 = largest > 0 ? heapAlloc(HEAP_HW_FAST, static_cast<size_t>(largest)) : nullptr;
  if (!block3 || !heap3->init(block3, static_cast<size_t>(largest))) {
    // block3 may be null here, which heapFree ignores. The object is destroyed before its own
    // memory goes back to heap 0.
    heapFree(HEAP_HW_FAST, block3);
    heap3->~ClHeapAllocator();
    heapFree(HEAP_HW_FAST, object3);
    return 0;
  }
  g_heap3 = heap3;
  g_heap3Block = block3;
  g_heap3Bytes = static_cast<size_t>(largest);
  setSlot(HEAP_SYSTEM_FAST, heap3, "System Fast");
  heapRegisterAlias(HEAP_SYSTEM_SLOW, "System Slow");
  heapRegisterAlias(HEAP_SYSTEM_VIDEO, "System Video");

  // Heap 4 is an alias, so this object really lies inside heap 3's block and must be freed before
  // that block is.
  void* object7 = heapAlloc(HEAP_SYSTEM_SLOW, sizeof(ClHeapAllocator));
  void* audio = object7 ? platformVirtualAlloc(audioBytes) : nullptr;
  if (!audio) {
    platformFatalMessage("Error allocating Windows memory (Stage: 6). Restarting the application may resolve the issue.",
                         "Cannot allocate contiguous memory");
    std::abort();
  }
  forgetRetired(audio, audioBytes);
  g_audioBlock = audio;
  g_audioBytes = audioBytes;
  // Size before start: a non-zero start is what makes the range count as live.
  g_liveRanges[1].bytes.store(audioBytes);
  g_liveRanges[1].start.store(reinterpret_cast<uintptr_t>(audio));
  g_heap7 = new (object7) ClHeapAllocator();
  g_heap7->init(audio, audioBytes);
  setSlot(HEAP_AUDIO, g_heap7, "Audio");
  return 1;
}

// Each slot is unregistered before its allocator is destroyed, and heap 7 goes before heap 3,
// which holds its object. The null tests let it run when either heap was not built.
void heapTearDown() {
  if (g_heap7) {
    // Heap 7 is cleared as well: a slot left pointing at a destroyed allocator would turn
    // a late heapAlloc(7) into a call through freed memory.
    heapUnregister(HEAP_AUDIO);
    g_heap7->~ClHeapAllocator();
    unmapLive(1, g_audioBlock, g_audioBytes);
    // Goes through alias 4, so slots 4 and 3 must both still be registered; otherwise resolve
    // refuses and the object is not returned.
    heapFree(HEAP_SYSTEM_SLOW, g_heap7);
    g_heap7 = nullptr;
  }
  heapUnregister(HEAP_SYSTEM_VIDEO);
  heapUnregister(HEAP_SYSTEM_SLOW);
  if (g_heap3) {
    heapUnregister(HEAP_SYSTEM_FAST);
    heapFree(HEAP_HW_FAST, g_heap3Block);
    g_heap3->~ClHeapAllocator();
    heapFree(HEAP_HW_FAST, g_heap3);
    g_heap3 = nullptr;
    g_heap3Block = nullptr;
    g_heap3Bytes = 0;
  }
}

void heapCollectStats() {
  ClLockScope hold(g_allocatorLock);
  for (int32_t i = 0; i < HEAP_COUNT; ++i) {
    const HeapSlot& slot = g_table.slots[i];
    // Aliases are skipped because heap 3 is visited through its own slot.
    if (!slot.registered || slot.isAlias || !slot.allocator) continue;
    HeapStats stats{};
    ClLockScope again(g_allocatorLock);
    slot.allocator->getStats(&stats);
  }
}

int32_t heapGetStats(int32_t index, HeapStats* out) {
  if (!out) return 0;
  ClLockScope hold(g_allocatorLock);
  ClMemoryAllocatorInterface* allocator = resolve(index);
  if (!allocator) return 0;
  allocator->getStats(out);
  return 1;
}

namespace {

// Undoes the start-up's first half: heap 0 unregistered and rebuilt empty, its arena
// unmapped, the allocator lock released and memory marked down.
void releaseHeapZero() {
  heapUnregister(HEAP_HW_FAST);
  g_heap0.~ClHeapAllocator();
  // Rebuilt in place because g_heap0 is a static object: the next memStartUp calls init on it, and
  // its destructor runs again at process exit.
  new (&g_heap0) ClHeapAllocator();
  unmapLive(0, g_arena, g_arenaBytes);
  lockRelease(&g_allocatorLock);
  g_memoryUp.store(0);
}

} // namespace

// Returns 0 when memory is already up, leaving the running heaps untouched. The failure paths that
// return put the memory-up flag back to 0, so a later call can try again.
int32_t memStartUp(size_t arenaBytes, size_t audioBytes) {
  if (g_memoryUp.load()) return 0;
  lockPoolEnsureInit();
  // The lock exists before any heap does, so no heap call ever runs unlocked once two
  // threads could make one.
  if (!lockCreate(&g_allocatorLock)) return 0;
  g_memoryUp.store(1);
  for (int32_t i = 0; i < HEAP_COUNT; ++i) heapUnregister(i);

  void* arena = platformVirtualAlloc(arenaBytes);
  if (!arena || !g_heap0.init(arena, arenaBytes)) {
    platformVirtualFree(arena, arenaBytes);
    platformFatalMessage("Error allocating Windows memory!", "Out of Memory");
    lockRelease(&g_allocatorLock);
    g_memoryUp.store(0);
    return 0;
  }
  forgetRetired(arena, arenaBytes);
  g_arena = arena;
  g_arenaBytes = arenaBytes;
  g_liveRanges[0].bytes.store(arenaBytes);
  g_liveRanges[0].start.store(reinterpret_cast<uintptr_t>(arena));
  setSlot(HEAP_HW_FAST, &g_heap0, "HW-Fast");

  if (!heapSetUp(audioBytes)) {
    releaseHeapZero();
    return 0;
  }
  g_heap3->flush();
  // Set last, once slot 3 can serve requests; an earlier store would send operator new to a heap
  // that refuses it.
  g_routeNew.store(1);
  return 1;
}

void memShutDown() {
  if (!g_memoryUp.load()) return;
  g_routeNew.store(0);
  if (g_heap3) g_heap3->flush();
  heapTearDown();
  releaseHeapZero();
}

int32_t memIsUp() { return g_memoryUp.load(); }

// Live ranges are tested first, so a live block wins over any retired record. Before start-up
// every start is 0 and each pointer is foreign, matching the malloc blocks handed out then.
HeapAddressKind heapAddressKind(const void* pointer) {
  const auto p = reinterpret_cast<uintptr_t>(pointer);
  for (const auto& r : g_liveRanges)
    if (r.holds(p)) return HEAP_ADDRESS_LIVE;
  for (const auto& r : g_retiredRanges)
    if (r.holds(p)) return HEAP_ADDRESS_RETIRED;
  return HEAP_ADDRESS_FOREIGN;
}

int32_t heapRoutesNew() { return g_routeNew.load(std::memory_order_acquire); }

namespace {
// Only allocation consults this depth. Deletion goes by address, so a block made inside a scope
// can be deleted outside it.
thread_local int32_t t_foreignDepth = 0;
} // namespace

ClHeapForeignScope::ClHeapForeignScope() { ++t_foreignDepth; }
ClHeapForeignScope::~ClHeapForeignScope() { --t_foreignDepth; }
int32_t heapForeignScopeActive() { return t_foreignDepth > 0 ? 1 : 0; }
PlatformMutex* heapAllocatorLock() { return g_allocatorLock; }
void* heapSystemFastBlock() { return g_heap3Block; }
size_t heapSystemFastBytes() { return g_heap3Bytes; }

uint64_t memLargestFreeRange() {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return 0;
  // User space of x86-64 ends at 2^47; the gaps between mappings are the free runs.
  constexpr uint64_t kUserEnd = uint64_t(1) << 47;
  // previousEnd starts at 0, so the gap below the first mapping counts too. Mappings 0x1000-0x3000
  // and 0x8000-0x9000 give gaps of 0x1000 and 0x5000, and the run from 0x9000 up to kUserEnd is
  // compared after the loop.
  uint64_t previousEnd = 0, largest = 0;
  char line[512];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line, "%llx-%llx", &start, &end) != 2) break;
    if (start >= kUserEnd) break;
    if (start > previousEnd && start - previousEnd > largest) largest = start - previousEnd;
    if (end > previousEnd) previousEnd = end;
  }
  std::fclose(maps);
  if (kUserEnd > previousEnd && kUserEnd - previousEnd > largest) largest = kUserEnd - previousEnd;
  return largest;
}
