// Whole frames per second, headless, on the busy test program: 68000 loop, two VRAM DMAs
// per frame, 80 sprites, per-line scroll, the Z80 playing FM and PSG. Reports heap
// allocations per frame (the goal is none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/alloc_count.h"
#include "bench/support/bench_smoke.h"
#include "emulator/console/emu.h"

namespace {

std::vector<uint8_t> readFile(const std::string& name) {
  std::ifstream in(std::string(MACHINE_ROM_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_BusyFrame(benchmark::State& state) {
  std::vector<uint8_t> rom = readFile("machine_busy.bin");
  const std::vector<uint8_t> z80 = readFile("machine_sound.z80");
  if (rom.size() < 0x1100 || z80.empty() || z80.size() > 256) {
    state.SkipWithError("busy test program not built");
    return;
  }
  std::copy(z80.begin(), z80.end(), rom.begin() + 0x1000);
  std::vector<uint8_t> frame(emu::EMU_FRAME_BUFFER_BYTES);
  std::vector<int16_t> samples(size_t(emu::EMU_MAX_FRAME_SAMPLES) * 2);
  emu::EmuInitArgs args{0, frame.data(), samples.data(), rom.data(), int32_t(rom.size())};
  emu::emuLoadRom(&args);
  int32_t w = 0, h = 0, n = 0;
  // Past the start-up frames before timing (one under PELLMORA_BENCH_SMOKE).
  const int warmUp = benchSize(10, 1);
  for (int f = 0; f < warmUp; ++f) emu::emuRunFrame(&w, &h, &n);
  const uint64_t before = benchAllocations();
  for (auto _ : state) {
    emu::emuRunFrame(&w, &h, &n);
    benchmark::DoNotOptimize(n);
  }
  state.counters["allocs_per_frame"] =
      double(benchAllocations() - before) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  emu::emuStop();
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
