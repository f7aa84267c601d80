// Global operator new/delete for the benchmarks, counting every allocation so a benchmark
// can report heap allocations per frame. Kept in its own file so no caller inlines the
// pairing of new with malloc.
#include "bench/support/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> benchNews{0};
}  // namespace

uint64_t benchAllocations() { return benchNews.load(std::memory_order_relaxed); }

void* operator new(std::size_t n) {
  benchNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
