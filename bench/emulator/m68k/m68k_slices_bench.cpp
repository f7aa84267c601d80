// 68000 core speed on whole frames: a loop of word writes to a handled block (a stand-in
// for the video data port), a loop over the logic, bit, shift, decimal, MOVEM/MOVEP and
// register families, and the cost of running a frame in 263 scan-line slices of 3420
// master clocks against one long run.
//
// The "realtime" counter is emulated time over wall time: 1.0 is the real processor's
// speed (53.693175 MHz master clock). The goal is at least 100 on one core, with slicing
// costing under 5%.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "emulator/console/emu_clocks.h"
#include "emulator/m68k/m68k_internal.h"

namespace {

using namespace emu;

constexpr double kMasterHz = EMU_MASTER_CLOCK_NTSC_HZ;
constexpr uint32_t kLineClocks = EMU_LINE_CLOCKS;
constexpr uint32_t kLines = 263;

struct BenchBus {
  alignas(2) uint8_t ram[4][0x10000];
  alignas(2) uint8_t empty[0x10000];
};

BenchBus* bus;
uint32_t portWrites;

void portWrite16(uint32_t, uint32_t d) { portWrites += d & 1; }

void benchSetUp(const std::vector<uint16_t>& code) {
  if (!bus) bus = new BenchBus();
  std::memset(bus, 0, sizeof *bus);
  for (int i = 0; i < 256; ++i) {
    m68kMemoryMap[i] = M68kMemoryMapEntry{};
    m68kMemoryMap[i].base = i < 4 ? bus->ram[i] : bus->empty;
  }
  m68kMemoryMap[0xC0].write16 = portWrite16;
  for (size_t i = 0; i < code.size(); ++i) {
    const uint16_t w = code[i];
    std::memcpy(bus->ram[0] + 0x1000 + 2 * i, &w, 2);
  }
  std::memset(&m68k, 0, sizeof m68k);
  m68k.cycleRatio = 0x100000;
  m68k.addressErrorEnable = 1;
  m68k.flagS = 4;
  m68k.intMask = 0x700;
  m68k.a[7] = 0x8000;
  m68k.pc = 0x1000;
  m68k.a[0] = 0xC00000;
  m68k.a[1] = 0x20000;
  m68k.a[2] = 0x30000;
  m68k.d[0] = 0x1234;
  m68k.d[1] = 0x5679;
  m68k.d[5] = 5;
}

// One frame of 263 lines, either sliced per line or as one run; counters rebased per frame.
void runFrames(benchmark::State& state, bool sliced) {
  uint64_t clocks = 0;
  for (auto _ : state) {
    m68k.cycles = 0;
    if (sliced) {
      for (uint32_t line = 1; line <= kLines; ++line) m68kRun(line * kLineClocks);
    } else {
      m68kRun(kLines * kLineClocks);
    }
    clocks += m68k.cycles;
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(clocks) / kMasterHz, benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(portWrites);
}

// MOVE.W D0,(A0) / MOVE.W D1,(A0) four times each, then BRA.S back.
const std::vector<uint16_t> kPortLoop = {0x3080, 0x3081, 0x3080, 0x3081, 0x3080, 0x3081, 0x3080, 0x3081, 0x60EE};

// AND, ORI, EOR, NOT, BTST, BSET, LSL, ROXR, ASR, ROL, ABCD, SBCD, NBCD, MOVEM both ways,
// MOVEP, LEA, PEA, ADDQ, EXG, SWAP, EXT, LINK, UNLK, CLR, TST, TAS, two MOVEA and BRA.
const std::vector<uint16_t> kFamilyLoop = {
    0xC041, 0x0082, 0x1234, 0x5678, 0xB719, 0x4644, 0x0B06, 0x08D1, 0x0003, 0xE78A, 0xEA74, 0xE203, 0xEBBE,
    0xC101, 0x8509, 0x4803, 0x48E7, 0xF000, 0x4CDF, 0x000F, 0x018A, 0x0000, 0x47F1, 0x1004, 0x4853, 0x588F,
    0xC141, 0x4842, 0x48C3, 0x4E56, 0xFFF8, 0x4E5E, 0x4251, 0x4A82, 0x4AC3, 0x227C, 0x0002, 0x0000, 0x247C,
    0x0003, 0x0000, 0x6000, 0xFFAC};

void BM_PortWritesOneRun(benchmark::State& state) {
  benchSetUp(kPortLoop);
  runFrames(state, false);
}
void BM_PortWritesLineSlices(benchmark::State& state) {
  benchSetUp(kPortLoop);
  runFrames(state, true);
}
void BM_FamilyMixOneRun(benchmark::State& state) {
  benchSetUp(kFamilyLoop);
  runFrames(state, false);
}
void BM_FamilyMixLineSlices(benchmark::State& state) {
  benchSetUp(kFamilyLoop);
  runFrames(state, true);
}

BENCHMARK(BM_PortWritesOneRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PortWritesLineSlices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FamilyMixOneRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FamilyMixLineSlices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
