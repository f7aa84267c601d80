// Emulated 68000 speed on three loops, one emulated frame (896040 master clocks) per
// benchmark iteration. The counter "x_realtime" is the emulated processor time per host
// second as a multiple of the real 7.67 MHz processor (goal: at least 100).
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "emulator/console/emu_clocks.h"
#include "emulator/m68k/m68k_internal.h"

namespace emu {
namespace {

constexpr uint32_t kFrameClocks = EMU_FRAME_CLOCKS_NTSC;
constexpr double kRealCpuHz = double(EMU_MASTER_CLOCK_NTSC_HZ) / EMU_M68K_CYCLE_CLOCKS;

std::vector<uint8_t> g_ram(1u << 20);
std::vector<uint8_t> g_work(1u << 16);

void setWords(uint32_t a, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    std::memcpy(g_ram.data() + a, &w, 2);
    a += 2;
  }
}

// The loops use the families built so far: add/subtract, compare, negate, branches,
// DBcc, MOVE, MULU/MULS, DIVU/DIVS.
void setUp(uint32_t entry) {
  std::memset(&m68k, 0, sizeof m68k);
  m68kInit();
  m68k.addressErrorEnable = 1;
  for (uint32_t b = 0; b < 256; ++b) m68kMemoryMap[b] = M68kMemoryMapEntry{g_work.data(), nullptr, nullptr, nullptr, nullptr};
  for (uint32_t b = 0; b < 16; ++b) m68kMemoryMap[b].base = g_ram.data() + (b << 16);
  // ALU and branch loop at 0x000.
  setWords(0x00, {0x5280, 0xD280, 0x9481, 0xB481, 0x6602, 0x7600, 0xD780, 0x4444, 0x51CD, 0xFFEE, 0x60EA});
  // Memory copy: 2 KB from 0xFF0000 to 0xFF4000 with MOVE.L (A0)+,(A1)+ at 0x040.
  setWords(0x40, {0x207C, 0x00FF, 0x0000, 0x227C, 0x00FF, 0x4000, 0x3E3C, 0x00FF, 0x22D8, 0x22D8, 0x51CF, 0xFFFA,
                  0x60E6});
  // MUL/DIV mix at 0x080.
  setWords(0x80, {0x3200, 0xC2C1, 0x82FC, 0x0007, 0xC3FC, 0xFFFD, 0x83FC, 0x0005, 0x5240, 0x60EC});
  m68kSetSr(0x2700);
  m68k.a[7] = 0x8000;
  m68k.pc = entry;
}

void runLoop(benchmark::State& state, uint32_t entry) {
  setUp(entry);
  uint64_t clocks = 0;
  for (auto _ : state) {
    m68k.cycles = 0;
    m68kRun(kFrameClocks);
    clocks += m68k.cycles;
  }
  const double cpuCycles = static_cast<double>(clocks) / EMU_M68K_CYCLE_CLOCKS;
  state.counters["cpu_cycles_per_s"] = benchmark::Counter(cpuCycles, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(cpuCycles / kRealCpuHz, benchmark::Counter::kIsRate);
}

void BM_M68kAluBranch(benchmark::State& state) { runLoop(state, 0x00); }
void BM_M68kMemoryCopy(benchmark::State& state) { runLoop(state, 0x40); }
void BM_M68kMulDiv(benchmark::State& state) { runLoop(state, 0x80); }

BENCHMARK(BM_M68kAluBranch);
BENCHMARK(BM_M68kMemoryCopy);
BENCHMARK(BM_M68kMulDiv);

}  // namespace
}  // namespace emu

BENCHMARK_MAIN();
