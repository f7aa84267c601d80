// PELLMORA_BENCH_SMOKE=1: the test command runs every benchmark program once for a minimal
// time so a benchmark that crashes or stops building fails CI. Benchmarks of whole programs,
// paced loops, replays, decodes and large tables then use their smallest size.
#pragma once

#include <cstdlib>

// True when PELLMORA_BENCH_SMOKE is set to a value other than "0" (read once).
inline bool benchSmoke() {
  static const bool smoke = [] {
    const char* v = std::getenv("PELLMORA_BENCH_SMOKE");
    return v && *v && !(v[0] == '0' && v[1] == '\0');
  }();
  return smoke;
}

// The size a benchmark uses: `full` normally, `smoke` under PELLMORA_BENCH_SMOKE.
template <typename T>
inline T benchSize(T full, T smoke) {
  return benchSmoke() ? smoke : full;
}
