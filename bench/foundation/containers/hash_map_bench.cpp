// HashMap finds at several loads.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/containers/hash_map.h"
#include "bench/support/memory_bench_main.h"
#include "foundation/memory/heap.h"

namespace {

// Load in percent of the capacity; finds alternate between present and absent keys.
void hashMapFindAtLoad(benchmark::State& state) {
  constexpr int32_t kCapacity = 4096;
  HashMap map{};
  hashMapInit(&map, kCapacity);
  // A fixed seed gives the same keys, and so the same probe pattern, in every run.
  std::mt19937 rng(9);
  std::vector<int32_t> present, absent;
  // Integer division rounds down: 25 gives 1024 entries, 50 gives 2048 and 90 gives 3686.
  const int32_t entries = static_cast<int32_t>(kCapacity * state.range(0) / 100);
  while (static_cast<int32_t>(present.size()) < entries) {
    const int32_t key = static_cast<int32_t>(rng());
    // Key 0 is skipped, and a key counts only if the insert succeeds, so the loop ends with
    // exactly the wanted number stored. The value is just some non-null pointer.
    if (key && hashMapInsert(&map, key, &map)) present.push_back(key);
  }
  // The or with 1 keeps these keys from being 0 as well.
  for (int i = 0; i < 1024; ++i) absent.push_back(static_cast<int32_t>(rng()) | 1);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hashMapFind(&map, present[i % present.size()]));
    benchmark::DoNotOptimize(hashMapFind(&map, absent[i % absent.size()]));
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * 2);
  hashMapFree(&map);
}
BENCHMARK(hashMapFindAtLoad)->Arg(25)->Arg(50)->Arg(90);

} // namespace

int main(int argc, char** argv) { return runBenchmarksWithMemory(argc, argv, 64u << 20, 1u << 20); }
