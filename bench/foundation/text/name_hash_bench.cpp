// nameHash per byte.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/text/name_hash.h"

namespace {

void nameHashBytes(benchmark::State& state) {
  // Built once outside the loop. nameHash gets no length, so finding the end of the text is part
  // of the cost.
  const std::string text(static_cast<size_t>(state.range(0)), 'N');
  for (auto _ : state) benchmark::DoNotOptimize(nameHash(text.c_str()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(nameHashBytes)->Arg(8)->Arg(32)->Arg(256);

} // namespace

BENCHMARK_MAIN();
