// Random draws: words, ints, floats (one regeneration every 624 draws).
#include <benchmark/benchmark.h>

#include "foundation/random/random.h"

namespace {

// All three benchmarks reseed with the same value, so each run starts from the same generator
// state and the differences between them come from turning words into results.
void randomWords(benchmark::State& state) {
  randomSeed(1234);
  for (auto _ : state) benchmark::DoNotOptimize(randomNextWord());
}
BENCHMARK(randomWords);

void randomInts(benchmark::State& state) {
  randomSeed(1234);
  for (auto _ : state) benchmark::DoNotOptimize(randomInt(100));
}
BENCHMARK(randomInts);

void randomFloats(benchmark::State& state) {
  randomSeed(1234);
  for (auto _ : state) benchmark::DoNotOptimize(randomFloat(-1.0f, 1.0f));
}
BENCHMARK(randomFloats);

} // namespace

BENCHMARK_MAIN();
