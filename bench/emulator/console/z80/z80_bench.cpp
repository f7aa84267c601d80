// Z80 throughput on a mixed loop (loads, ALU, indexed, CB, stack, call/return, LDIR),
// reported as instructions per second and as a multiple of the real 3.58 MHz processor.

#include <benchmark/benchmark.h>

#include <cstring>

#include "emulator/console/emu_clocks.h"
#include "emulator/console/z80/z80_internal.h"
#include "tools/z80test/z80_flat_ram.h"

namespace {

using z80flat::ram;

// One pass from 0x0000 back to 0x0000: 16 inner iterations, each calling a routine with a
// four-byte LDIR in the alternate register set.
constexpr uint8_t kLoop[] = {
    0x21, 0x00, 0x40,  // 0000 ld hl,0x4000
    0x11, 0x00, 0x48,  // 0003 ld de,0x4800
    0x06, 0x10,        // 0006 ld b,16
    0x7E,              // 0008 ld a,(hl)
    0x80,              // 0009 add a,b
    0x12,              // 000A ld (de),a
    0x23,              // 000B inc hl
    0x13,              // 000C inc de
    0xDD, 0x7E, 0x02,  // 000D ld a,(ix+2)
    0xA9,              // 0010 xor c
    0xDD, 0x77, 0x03,  // 0011 ld (ix+3),a
    0xCB, 0x06,        // 0014 rlc (hl)
    0xCB, 0x5F,        // 0016 bit 3,a
    0xC5,              // 0018 push bc
    0xCD, 0x22, 0x00,  // 0019 call 0x0022
    0xC1,              // 001C pop bc
    0x10, 0xE9,        // 001D djnz 0x0008
    0xC3, 0x00, 0x00,  // 001F jp 0x0000
    0xD9,              // 0022 exx
    0x21, 0x00, 0x50,  // 0023 ld hl,0x5000
    0x11, 0x00, 0x51,  // 0026 ld de,0x5100
    0x01, 0x04, 0x00,  // 0029 ld bc,4
    0xED, 0xB0,        // 002C ldir
    0xD9,              // 002E exx
    0xC9,              // 002F ret
};

void setUp() {
  std::memset(ram, 0, sizeof ram);
  std::memcpy(ram, kLoop, sizeof kLoop);
  z80flat::attach();
  emu::z80State.ix = 0x6000;
  emu::z80State.sp = 0x8000;
}

// Instruction executions (a repeated LDIR pass counts as one) and T-states of one pass.
void measurePass(uint64_t& instructions, uint64_t& tstates) {
  setUp();
  instructions = 0;
  do {
    emu::z80Run(emu::z80State.cycles + 1);
    ++instructions;
  } while (emu::z80State.pc != 0);
  tstates = emu::z80State.cycles / emu::Z80_CLOCKS_PER_TSTATE;
}

void BM_Z80MixedLoop(benchmark::State& state) {
  uint64_t perPass = 0, tPerPass = 0;
  measurePass(perPass, tPerPass);
  setUp();
  // One scan line's worth per call, as the frame scheduler runs it, rebased each frame.
  constexpr uint32_t kLine = emu::EMU_LINE_CLOCKS;
  constexpr uint32_t kFrame = emu::EMU_FRAME_CLOCKS_NTSC;
  uint64_t clocks = 0;
  for (auto _ : state) {
    uint32_t before = emu::z80State.cycles;
    emu::z80Run(before + kLine);
    clocks += emu::z80State.cycles - before;
    if (emu::z80State.cycles >= kFrame) emu::z80State.cycles -= kFrame;
  }
  double tstates = double(clocks) / emu::Z80_CLOCKS_PER_TSTATE;
  double instructions = tstates * double(perPass) / double(tPerPass);
  state.counters["instr_per_s"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
  // Emulated seconds per wall-clock second at the real processor's 3.579545 MHz.
  state.counters["x_real_3.58MHz"] = benchmark::Counter(tstates / 3579545.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80MixedLoop);

} // namespace

BENCHMARK_MAIN();
