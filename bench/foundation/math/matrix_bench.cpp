// 4x4 inverses: the adjugate form and the fast shared-minor form.
#include <benchmark/benchmark.h>

#include <random>

#include "foundation/math/matrix.h"

namespace {

// The fixed seed gives both benchmarks the same matrix, so only the method of inversion differs.
Mat4 sampleMatrix() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Mat4 m{};
  for (auto& row : m.m)
    for (float& v : row) v = u(rng);
  // Moves the diagonal to between 3 and 5, while the other three values of a row are at most 1 in
  // size, which keeps the matrix well invertible.
  for (int i = 0; i < 4; ++i) m.m[i][i] += 4.0f;
  return m;
}

void mat4InverseAdjugate(benchmark::State& state) {
  const Mat4 m = sampleMatrix();
  Mat4 out;
  for (auto _ : state) {
    mat4Inverse(m, &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(mat4InverseAdjugate);

void mat4InverseCramer(benchmark::State& state) {
  const Mat4 m = sampleMatrix();
  Mat4 out;
  for (auto _ : state) {
    mat4InverseFast(m, &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(mat4InverseCramer);

} // namespace

BENCHMARK_MAIN();
