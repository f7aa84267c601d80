// Video DMA and data-port throughput: 64 KB fill, copy and 68000-to-VRAM transfer, and a
// burst of data-port writes during active display (FIFO accounting on every write).
#include <benchmark/benchmark.h>

#include <cstring>

#include "emulator/console/emu_config.h"
#include "emulator/console/video/vdp.h"
#include "emulator/console/video/vdp_internal.h"
#include "emulator/m68k/m68k.h"

namespace emu {
namespace {

uint16_t benchSource[0x10000];

void benchSetUp(bool wide) {
  palFlag = 0;
  std::memset(&m68k, 0, sizeof m68k);
  vdpInit();
  vdpReset();
  for (auto& e : m68kMemoryMap) e = {reinterpret_cast<uint8_t*>(benchSource), nullptr, nullptr, nullptr, nullptr};
  m68kMemoryMap[0x01].base = reinterpret_cast<uint8_t*>(benchSource + 0x8000);
  vdpWriteReg(1, 0x54, 0);
  vdpWriteReg(12, wide ? 0x81 : 0, 0);
  vdpWriteReg(15, 2, 0);
  emuBitmap.viewHeight = 224;
}

// Runs the outstanding DMA to its end, one display-off line at a time (102-204 units each),
// then forgets the dirty patterns so that the next pass marks them afresh.
void benchDrain() {
  vdp.status &= static_cast<uint16_t>(~VDP_STATUS_VBLANK);
  vCounter = 0;
  lineStartClock = 38 * EMU_LINE_CLOCKS;
  vdpWriteReg(1, 0x14, 0);  // display off: the blanking rate on every line
  m68k.cycles = lineStartClock;
  while (vdp.dmaLength) {
    lineStartClock += EMU_LINE_CLOCKS;
    vdpUpdateDma(lineStartClock);
  }
  vdpWriteReg(1, 0x54, 0);
  vdp.dirtyCount = 0;
  std::memset(vdp.dirtyMask, 0, sizeof vdp.dirtyMask);
}

void command(uint16_t first, uint16_t second) {
  vdpWriteControl(first);
  vdpWriteControl(second);
}

void BM_VdpFill64K(benchmark::State& state) {
  benchSetUp(true);
  vdpWriteReg(15, 1, 0);
  for (auto _ : state) {
    vdpWriteReg(19, 0, 0);
    vdpWriteReg(20, 0, 0);
    vdpWriteReg(23, 0x80, 0);
    command(0x4000, 0x0080);
    vdpDataWrite16(0xA500);
    benchDrain();
    benchmark::DoNotOptimize(vdpVram[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}
BENCHMARK(BM_VdpFill64K);

void BM_VdpCopy64K(benchmark::State& state) {
  benchSetUp(true);
  vdpWriteReg(15, 1, 0);
  for (auto _ : state) {
    vdpWriteReg(19, 0, 0);
    vdpWriteReg(20, 0, 0);
    vdpWriteReg(21, 0, 0);
    vdpWriteReg(22, 0x80, 0);
    vdpWriteReg(23, 0xC0, 0);
    command(0x0000, 0x00C0);
    benchDrain();
    benchmark::DoNotOptimize(vdpVram[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}
BENCHMARK(BM_VdpCopy64K);

void BM_VdpBusToVram64K(benchmark::State& state) {
  benchSetUp(true);
  for (uint32_t i = 0; i < 0x10000; ++i) benchSource[i] = static_cast<uint16_t>(i * 0x9E37u);
  for (auto _ : state) {
    vdpWriteReg(19, 0, 0);
    vdpWriteReg(20, 0x80, 0);  // 32768 words
    vdpWriteReg(21, 0, 0);
    vdpWriteReg(22, 0, 0);
    vdpWriteReg(23, 0, 0);
    command(0x4000, 0x0080);
    benchDrain();
    std::memset(vdpVram, 0, sizeof vdpVram);  // so every word is a change
    benchmark::DoNotOptimize(vdpVram[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}
BENCHMARK(BM_VdpBusToVram64K);

void BM_VdpDataPortBurstActive(benchmark::State& state) {
  benchSetUp(true);
  vdp.status &= static_cast<uint16_t>(~VDP_STATUS_VBLANK);
  command(0x4000, 0x0000);
  uint16_t w = 0;
  for (auto _ : state) {
    // One line's worth of writes: the FIFO fills and the 68000 waits for slots.
    vCounter = 10;
    lineStartClock = 48 * EMU_LINE_CLOCKS;
    m68k.cycles = lineStartClock;
    vdp.fifoWriteCount = 0;
    vdp.fifoSlotsUsed = 0;
    for (int i = 0; i < 64; ++i) vdpDataWrite16(++w);
    benchmark::DoNotOptimize(m68k.cycles);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64);
}
BENCHMARK(BM_VdpDataPortBurstActive);

}  // namespace
}  // namespace emu

BENCHMARK_MAIN();
