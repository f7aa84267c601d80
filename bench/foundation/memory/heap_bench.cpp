// heapAlloc/heapFree pairs through the allocator lock against system malloc, on one
// thread and on four contending threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "foundation/memory/allocator.h"
#include "bench/support/memory_bench_main.h"
#include "foundation/memory/heap.h"
#include "platform/virtual_memory.h"

namespace {

// Also the ring size: block i goes to slot i % 64 and is freed 64 rounds later.
constexpr int kLive = 64; // blocks each thread keeps in flight

// Draws 1024 sizes from 16 to 1039 bytes ahead of time, so that the random generator is not part
// of the timing.
std::vector<size_t> sizes(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<size_t> s(1024);
  for (auto& v : s) v = 16 + rng() % 1024;
  return s;
}

void heapPairs(benchmark::State& state) {
  // Each thread gets its own sequence through its index, and mallocPairs seeds the same way, so
  // both allocators see identical requests.
  const auto s = sizes(static_cast<uint32_t>(state.thread_index()) + 1);
  void* live[kLive] = {};
  size_t i = 0;
  for (auto _ : state) {
    void*& slot = live[i % kLive];
    // Frees the oldest block before taking a new one. During the first 64 rounds the slot is still
    // null; after that 64 blocks stay live.
    heapFree(HEAP_SYSTEM_SLOW, slot);
    slot = heapAlloc(HEAP_SYSTEM_SLOW, s[i % s.size()]);
    benchmark::DoNotOptimize(slot);
    ++i;
  }
  // Returns the blocks still in the ring; slots that were never reached are null.
  for (void* p : live) heapFree(HEAP_SYSTEM_SLOW, p);
  state.SetItemsProcessed(state.iterations());
}

void mallocPairs(benchmark::State& state) {
  const auto s = sizes(static_cast<uint32_t>(state.thread_index()) + 1);
  void* live[kLive] = {};
  size_t i = 0;
  for (auto _ : state) {
    void*& slot = live[i % kLive];
    std::free(slot);
    slot = std::malloc(s[i % s.size()]);
    benchmark::DoNotOptimize(slot);
    ++i;
  }
  for (void* p : live) std::free(p);
  state.SetItemsProcessed(state.iterations());
}

// The general allocator alone, without the registry and its lock.
void allocatorPairs(benchmark::State& state) {
  static constexpr size_t kBytes = 64u << 20;
  void* block = platformVirtualAlloc(kBytes);
  ClGenericMemoryAllocator heap;
  heap.init(block, kBytes);
  // Seed 1 is also what thread 0 uses in the other two, so the single-thread figures rest on the
  // same sizes.
  const auto s = sizes(1);
  void* live[kLive] = {};
  size_t i = 0;
  for (auto _ : state) {
    void*& slot = live[i % kLive];
    heap.free(slot);
    slot = heap.allocate(s[i % s.size()]);
    benchmark::DoNotOptimize(slot);
    ++i;
  }
  for (void* p : live) heap.free(p);
  state.SetItemsProcessed(state.iterations());
  // The heap lives inside block, so it is torn down before that memory is given back. The new
  // object built in its place then gives the automatic destructor at the end of the function a
  // valid object to destroy, one that no longer refers to block.
  heap.~ClGenericMemoryAllocator();
  new (&heap) ClGenericMemoryAllocator();
  platformVirtualFree(block, kBytes);
}

void heapAlignedPairs(benchmark::State& state) {
  void* live[kLive] = {};
  size_t i = 0;
  for (auto _ : state) {
    void*& slot = live[i % kLive];
    heapFree(HEAP_AUDIO, slot);
    // Sizes cycle through seven steps, 256, 356 and so on up to 856 bytes, all aligned to 32.
    slot = heapAllocAligned(HEAP_AUDIO, 256 + (i % 7) * 100, 32);
    benchmark::DoNotOptimize(slot);
    ++i;
  }
  for (void* p : live) heapFree(HEAP_AUDIO, p);
}

// Wall time shows what the four threads lose by waiting for each other, which CPU time would hide.
BENCHMARK(heapPairs)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(mallocPairs)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(heapAlignedPairs);
BENCHMARK(allocatorPairs);

} // namespace

int main(int argc, char** argv) { return runBenchmarksWithMemory(argc, argv, 256u << 20, 16u << 20); }
