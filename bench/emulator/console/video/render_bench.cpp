// Line renderer throughput at 320 pixels: per-line fine scroll on both planes, a window
// split (window left of column 5 on the lower lines, full-width window rows at the top
// of the screen), 20 sprites of 16 x 32 pixels on every measured line, pattern cache clean.
// Reported in ns per line; the frame benchmark also counts heap allocations (expected 0).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench/support/alloc_count.h"
#include "emulator/console/emu_config.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/video/vdp_internal.h"
#include "emulator/console/video/vdp_render.h"
#include "emulator/console/video/vdp_render_internal.h"
#include "emulator/m68k/m68k.h"

namespace emu {
namespace {

void benchNoIrq(uint32_t) {}

void renderBenchSetUp() {
  palFlag = 0;
  std::memset(&m68k, 0, sizeof m68k);
  vdpInit();
  vdpSetIrq = benchNoIrq;
  vdpSetIrqDelayed = benchNoIrq;
  emuBitmap.data = nullptr;
  vdpRenderInit();
  vdpRenderReset();
  vdpReset();
  vdpWriteReg(1, 0x44, 0);
  vdpWriteReg(12, 0x81, 0);
  emuBitmap.viewWidth = 320;
  emuBitmap.viewHeight = 224;
  vCounter = 224;

  vdpWriteReg(2, 0x30, 0);   // plane A 0xC000
  vdpWriteReg(4, 0x07, 0);   // plane B 0xE000
  vdpWriteReg(3, 0x2C, 0);   // window 0xB000
  vdpWriteReg(5, 0x6C, 0);   // SAT 0xD800
  vdpWriteReg(13, 0x2F, 0);  // H-scroll 0xBC00
  vdpWriteReg(11, 0x03, 0);  // per-line H-scroll
  vdpWriteReg(16, 0x01, 0);  // 64 x 32 cells
  vdpWriteReg(17, 0x05, 0);  // window left of column 5
  vdpWriteReg(18, 0x02, 0);  // and across the first 16 lines

  std::mt19937 rng(42);
  for (uint32_t i = 0; i < 0xB000 / 2; ++i) vdpVram[i] = static_cast<uint16_t>(rng());
  for (uint32_t a = 0xB000; a < 0xD800; a += 2) vdpVram[a >> 1] = static_cast<uint16_t>(rng() & 0xE7FF);
  for (uint32_t a = 0xE000; a < 0x10000; a += 2) vdpVram[a >> 1] = static_cast<uint16_t>(rng() & 0xE7FF);
  for (uint32_t line = 0; line < 256; ++line) {
    vdpVram[(0xBC00 + line * 4) >> 1] = static_cast<uint16_t>(line * 3 + 5);      // plane A, fine != 0
    vdpVram[(0xBC00 + line * 4 + 2) >> 1] = static_cast<uint16_t>(line * 7 + 9);  // plane B
  }
  vdpVsram[0] = 3;
  vdpVsram[1] = 11;

  // 20 sprites, 16 x 32, linked in order, covering lines 32-63 across the width.
  for (uint32_t k = 0; k < 20; ++k) {
    const uint32_t a = 0xD800 + k * 8;
    const uint16_t words[4] = {static_cast<uint16_t>(128 + 32), static_cast<uint16_t>((0x7 << 8) | (k + 1 < 20 ? k + 1 : 0)),
                               static_cast<uint16_t>(0x8000 | (k * 8)), static_cast<uint16_t>(128 + k * 16)};
    for (uint32_t w = 0; w < 4; ++w) {
      vdpVram[(a + 2 * w) >> 1] = words[w];
      vdpSatCache[((a + 2 * w) & vdp.satAddrMask) >> 1] = words[w];
    }
  }
  vdpMarkTilesDirty(VDP_TILES);
  vdpRenderLine(31);  // refreshes the cache and parses line 32
}

void BM_VdpRenderLineH40(benchmark::State& state) {
  renderBenchSetUp();
  uint32_t line = 32;
  for (auto _ : state) {
    vdpRenderLine(line);
    benchmark::DoNotOptimize(vdpLineBuffer[0][VDP_RENDER_GUARD]);
    line = line == 62 ? 32 : line + 1;  // stays inside the sprites' band, each list parsed
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = lines");
}
BENCHMARK(BM_VdpRenderLineH40);

void BM_VdpRenderFrameH40(benchmark::State& state) {
  renderBenchSetUp();
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = benchAllocations();
    vdpPrepareLine0();
    for (uint32_t n = 0; n < 224; ++n) {
      if (n == 0) vdpCallLine0Hook();
      vdpRenderLine(n);
    }
    allocations += benchAllocations() - before;
    benchmark::DoNotOptimize(vdpLineBuffer[0][VDP_RENDER_GUARD]);
  }
  state.SetItemsProcessed(state.iterations() * 224);
  state.counters["heap_allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.SetLabel("items = lines");
}
BENCHMARK(BM_VdpRenderFrameH40);

}  // namespace
}  // namespace emu

BENCHMARK_MAIN();
