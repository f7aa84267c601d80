// The whole sound frame: YM2612 table core with all six channels sounding, the PSG's four
// channels, the mix into the band-limited buffer, read-out and low-pass. It should stay
// well under 0.5 ms per NTSC frame.
#include "emulator/console/emu_config.h"
#include "emulator/console/sound/sound.h"

#include <benchmark/benchmark.h>

namespace {

using namespace emu;

void reg(uint32_t t, uint32_t address, uint8_t v) {
  const uint32_t port = address & 0x100 ? 2 : 0;
  fmWrite(t, port, static_cast<uint8_t>(address & 0xFF));
  fmWrite(t, port + 1, v);
}

void soundUp(uint8_t filter) {
  emuSetDefaults();
  emuConfig.filter = filter;
  audioInit(AUDIO_RATE, 0.0);
  soundInitHardware(0x80);
  soundReset();
  audioReset();
  // Six channels, algorithm 4 (two carriers each), LFO on with AM and PM.
  reg(0, 0x22, 0x0B);
  for (uint32_t bank : {0u, 0x100u}) {
    for (uint32_t ch = 0; ch < 3; ++ch) {
      const uint32_t c = bank | ch;
      reg(0, 0xB0 | c, 0x24);
      reg(0, 0xB4 | c, 0xC0 | 0x13);
      for (uint32_t op = 0; op < 4; ++op) {
        reg(0, 0x30 | c | (op << 2), 0x21);
        reg(0, 0x40 | c | (op << 2), static_cast<uint8_t>(op & 1 ? 0x10 : 0x20));
        reg(0, 0x50 | c | (op << 2), 0x1A);
        reg(0, 0x60 | c | (op << 2), 0x85);
        reg(0, 0x80 | c | (op << 2), 0x3F);
      }
      reg(0, 0xA4 | c, static_cast<uint8_t>(0x20 | ch));
      reg(0, 0xA0 | c, 0x6A);
      reg(0, 0x28, static_cast<uint8_t>(0xF0 | ch | (bank ? 4 : 0)));
    }
  }
  for (uint8_t b : {0x8E, 0x0F, 0x90, 0xA5, 0x0A, 0xB2, 0xC3, 0x07, 0xD4, 0xE4, 0xF3}) psgWrite(0, b);
}

void soundFrame(benchmark::State& state) {
  soundUp(static_cast<uint8_t>(state.range(0)));
  int16_t out[2 * AUDIO_HOST_MAX_SAMPLES];
  uint32_t frame = 0;
  for (auto _ : state) {
    // A few writes spread over the frame, as a sound driver makes them.
    for (uint32_t t = 100000; t < EMU_FRAME_CLOCKS_NTSC; t += 200000) {
      reg(t, 0xA4, static_cast<uint8_t>(0x20 | (frame & 3)));
      reg(t, 0xA0, static_cast<uint8_t>(0x40 + (frame & 0x3F)));
      psgWrite(t, static_cast<uint8_t>(0x80 | (frame & 0x0F)));
    }
    benchmark::DoNotOptimize(audioUpdate(out, AUDIO_HOST_MAX_SAMPLES, EMU_FRAME_CLOCKS_NTSC));
    ++frame;
  }
  audioShutdown();
}

BENCHMARK(soundFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
