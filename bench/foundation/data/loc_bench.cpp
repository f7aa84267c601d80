// String tables: lookup across a large table and the text formatter (in the program of
// datatree_bench.cpp).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "foundation/data/loc.h"
#include "foundation/data/loc_internal.h"
#include "foundation/data/loc_writer.h"
#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"

namespace {

// Declared first in the benchmark, so the heap outlives the tables and buffers used there.
struct Memory {
  Memory() { memStartUp(64u << 20, 1u << 20); }
  ~Memory() { memShutDown(); }
};

void BM_LocLookupAndFormat(benchmark::State& state) {
  Memory memory;
  std::vector<LangWriterEntry> entries;
  const int rows = benchSize(4096, 1000);
  for (int i = 0; i < rows; ++i) {
    const std::string key = "KEY_" + std::to_string(i);
    // Rows are stored under the hash of their key, so the lookup below must go through the same
    // nameHash.
    entries.push_back({nameHash(key.c_str()), u"Some text with a %s placeholder"});
  }
  std::vector<uint8_t> image;
  std::string error;
  langWriterBuild(entries, &image, &error);
  // Starts with no tables, so that Bench is the only one searched.
  locResetTables(nullptr);
  locRegisterTable("Bench", image.data(), static_cast<uint32_t>(image.size()), nullptr);
  char16_t buffer[LOC_TEXT_UNITS];
  // Picks a row near the end of the table: KEY_4000 of 4096 rows, or KEY_904 of 1000. The row
  // count must be above 95 for the key to exist.
  const int32_t hash = nameHash(("KEY_" + std::to_string(rows - 96)).c_str());
  for (auto _ : state) {
    benchmark::DoNotOptimize(locGetTextByHash(hash));
    benchmark::DoNotOptimize(locFormatText(buffer, hash, u"argument"));
  }
  // The table is dropped while its image and the heap still exist.
  locResetTables(nullptr);
}
BENCHMARK(BM_LocLookupAndFormat);

} // namespace
