// Global operator new/delete of the machine benchmark, counting every allocation so the
// benchmark can report heap allocations per frame.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> machineBenchNews{0};
}  // namespace

uint64_t machineBenchAllocations() { return machineBenchNews.load(std::memory_order_relaxed); }

void* operator new(std::size_t n) {
  machineBenchNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
