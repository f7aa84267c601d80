// Heap allocations counted by the replaced global operator new of alloc_count.cpp. Link
// the bench_alloc_count object library into a benchmark to report allocations per frame.
#pragma once

#include <cstdint>

// Number of calls to the global operator new (and new[]) since the program started.
uint64_t benchAllocations();
