// One NTSC frame (896040 master clocks) of each FM core this file covers, with every
// channel sounding: the YM2612 cycle core (21334 cycles of 42 clocks), the YM2413 table
// core (830 samples of 1080 clocks) and the YM2413 cycle core (14934 cycles of 60 clocks).
#include "emulator/console/sound/sound.h"
#include "emulator/console/sound/ym2413.h"
#include "emulator/console/sound/ym2413_cycle.h"
#include "emulator/console/sound/ym2612_cycle.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace emu;

// Runs the core 48 output steps per register write: 1 after the address, so it is clocked in
// before the data arrives, then 47 after the data, so writes never follow back to back. Each
// update overwrites scratch, whose 48 entries cover the longer run.
void ym2612CycReg(uint32_t bank, uint8_t address, uint8_t data) {
  FmSample scratch[48];
  ym2612CycUnitWrite(bank ? 2 : 0, address);
  ym2612CycUnitUpdate(scratch, 1);
  ym2612CycUnitWrite(bank ? 3 : 1, data);
  ym2612CycUnitUpdate(scratch, 47);
}

void ym2612CycleFrame(benchmark::State& state) {
  ym2612CycUnitInit();
  ym2612CycUnitReset();
  ym2612CycReg(0, 0x22, 0x0B);
  for (uint32_t bank = 0; bank < 2; ++bank)
    for (uint8_t ch = 0; ch < 3; ++ch) {
      ym2612CycReg(bank, 0xB0 | ch, 0x24);
      for (uint8_t op = 0; op < 4; ++op) {
        ym2612CycReg(bank, static_cast<uint8_t>(0x30 | ch | (op << 2)), 0x21);
        ym2612CycReg(bank, static_cast<uint8_t>(0x50 | ch | (op << 2)), 0x1A);
        ym2612CycReg(bank, static_cast<uint8_t>(0x80 | ch | (op << 2)), 0x3F);
      }
      // High frequency byte goes first, because the chip latches it until the low byte at 0xA0 is
      // written.
      ym2612CycReg(bank, 0xA4 | ch, static_cast<uint8_t>(0x20 | ch));
      ym2612CycReg(bank, 0xA0 | ch, 0x6A);
      // Key-on goes last, through bank 0 for either bank: bit 2 of the value picks the upper three
      // channels, so bank 1, channel 2 sends 0xF6.
      ym2612CycReg(0, 0x28, static_cast<uint8_t>(0xF0 | ch | (bank ? 4 : 0)));
    }
  std::vector<FmSample> out(EMU_FRAME_CLOCKS_NTSC / 42 + 1);
  for (auto _ : state) {
    ym2612CycUnitUpdate(out.data(), static_cast<int32_t>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(ym2612CycleFrame)->Unit(benchmark::kMicrosecond);

void ym2413Reg(uint8_t a, uint8_t v) {
  ym2413Write(0, a);
  ym2413Write(1, v);
}

void ym2413TableFrame(benchmark::State& state) {
  ym2413Init();
  ym2413Reset();
  ym2413Write(2, 1);
  for (uint8_t ch = 0; ch < 9; ++ch) {
    // The high nibble selects the instrument and the low one the attenuation, so channel 8 writes
    // 0x90: instrument 9 at full volume.
    ym2413Reg(0x30 + ch, static_cast<uint8_t>((ch + 1) << 4));
    ym2413Reg(0x10 + ch, 0x20);
    // Sets key-on (0x10) and block 4, so it follows the instrument and pitch writes.
    ym2413Reg(0x20 + ch, 0x18);
  }
  // The division truncates 829.67 to 829; adding one gives the 830 samples that cover a frame.
  std::vector<FmSample> out(EMU_FRAME_CLOCKS_NTSC / 1080 + 1);
  for (auto _ : state) {
    ym2413Update(out.data(), static_cast<int32_t>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(ym2413TableFrame)->Unit(benchmark::kMicrosecond);

void ym2413CycleFrame(benchmark::State& state) {
  ym2413CycUnitInit();
  ym2413CycUnitReset();
  ym2413CycUnitWrite(2, 1);
  FmSample scratch[36];
  auto reg = [&](uint8_t a, uint8_t v) {
    ym2413CycUnitWrite(0, a);
    ym2413CycUnitUpdate(scratch, 1);
    ym2413CycUnitWrite(1, v);
    ym2413CycUnitUpdate(scratch, 35);
  };
  // Same register values as the table core's benchmark, so both play the same notes.
  for (uint8_t ch = 0; ch < 9; ++ch) {
    reg(0x30 + ch, static_cast<uint8_t>((ch + 1) << 4));
    reg(0x10 + ch, 0x20);
    reg(0x20 + ch, 0x18);
  }
  std::vector<FmSample> out(EMU_FRAME_CLOCKS_NTSC / 60 + 1);
  for (auto _ : state) {
    ym2413CycUnitUpdate(out.data(), static_cast<int32_t>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(ym2413CycleFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
