// Sound front end: FM core selection and lazy synchronisation, the per-frame mix of FM
// samples and PSG steps into the band-limited buffer, and the read-out with output
// filter, mono fold-down and audio clock trim.
//
// [SECTION] State
// [SECTION] Core selection
// [SECTION] FM synchronisation and bus entries
// [SECTION] YM2612 table-core callbacks
// [SECTION] Audio open, reset and trim
// [SECTION] Frame end and read-out
//
// Invariant between calls: the fmWritePos pairs of fmSampleBuffer belong to the times
// fmOutTime, fmOutTime + clocksPerSample, ... and the last one ends at fmClock (fmSync
// extends the run, soundEndFrame consumes it and rebases both times by the frame length).
#include "emulator/console/sound/sound_internal.h"

#include "emulator/console/emu_config.h"
#include "emulator/console/sound/blip_buffer.h"
#include "emulator/console/sound/psg.h"
#include "emulator/console/sound/ym2612.h"

#include <cstring>
#include <initializer_list>

namespace emu {

// [SECTION] State

constinit FmCallbacks fmCallbacks = {fmReadNone, fmWriteNone, fmResetNone, nullptr, 1008};
constinit FmSample fmSampleBuffer[FM_SAMPLE_BUFFER_PAIRS] = {};
constinit int32_t fmWritePos = 0;
constinit int32_t fmClock = 0;
constinit uint32_t fmOutTime = 0;
constinit int32_t fmPrevLeft = 0;
constinit int32_t fmPrevRight = 0;
constinit uint32_t fmBusyUntil = 0;

constinit BlipBuffer* audioBlip = nullptr;
constinit int32_t audioRate = AUDIO_RATE;
constinit double audioFps = 0.0;
constinit bool audioPal = false;
constinit int16_t lowPassPrevLeft = 0;
constinit int16_t lowPassPrevRight = 0;
constinit EqChannel audioEqLeft = {};
constinit EqChannel audioEqRight = {};
constinit double audioRateFactor = 1.0;
constinit double audioClockFactor = 1.0;
constinit double audioTrimClock = 0.0;

constinit bool soundConsoleMode = true;

namespace {
constinit FmCoreKind soundInstalledKind = FM_CORE_COUNT;
} // namespace

double audioMasterClock() { return audioPal ? EMU_MASTER_CLOCK_PAL_HZ : EMU_MASTER_CLOCK_NTSC_HZ; }
uint32_t audioFrameClocks() { return audioPal ? EMU_FRAME_CLOCKS_PAL : EMU_FRAME_CLOCKS_NTSC; }

// [SECTION] Core selection

uint8_t fmReadNone(uint32_t, uint32_t) { return 0xFF; }
void fmWriteNone(uint32_t, uint32_t, uint8_t) {}
void fmResetNone(uint32_t) {}

FmCoreKind soundSelectFmCore(uint32_t systemType) {
  if (soundIsConsoleMode(systemType))
    return emuConfig.ym2612CycleCore ? FM_CORE_YM2612_CYCLE : FM_CORE_YM2612_TABLE;
  return emuConfig.ym2413CycleCore ? FM_CORE_YM2413_CYCLE : FM_CORE_YM2413_TABLE;
}

void soundInitHardware(uint32_t systemType) {
  soundConsoleMode = soundIsConsoleMode(systemType);
  FmCoreKind kind = soundSelectFmCore(systemType);
  if (!fmCoreOps[kind].callbacks.read && soundConsoleMode) kind = FM_CORE_YM2612_TABLE;
  const FmCoreOps& ops = fmCoreOps[kind];
  if (!ops.callbacks.read) {
    // A YM2413 core not built in: the machine runs without an FM unit.
    fmCallbacks = {fmReadNone, fmWriteNone, fmResetNone, nullptr, ops.callbacks.clocksPerSample};
    soundInstalledKind = FM_CORE_COUNT;
  } else {
    if (ops.prepare) ops.prepare();
    fmCallbacks = ops.callbacks;
    if (!soundConsoleMode && !(emuConfig.ym2413Mode & 1)) fmCallbacks.update = nullptr;
    soundInstalledKind = kind;
  }
  if (fmCallbacks.clocksPerSample <= 0) fmCallbacks.clocksPerSample = 1008;
  psgInit(systemType == 0x10 ? 0 : 1);
}

FmCoreKind soundInstalledFmCore() { return soundInstalledKind; }

// [SECTION] FM synchronisation and bus entries

void fmSync(int32_t time) {
  if (time <= fmClock || !fmCallbacks.update) return;
  const int64_t step = fmCallbacks.clocksPerSample;
  int64_t n = (step + int64_t{time} - 1 - fmClock) / step;
  // Never past the frame's buffer: a bus time far beyond the frame end (or a bad restored
  // clock) would otherwise render over the end of fmSampleBuffer.
  const int64_t space = FM_SAMPLE_BUFFER_PAIRS - fmWritePos;
  if (n > space) n = space;
  if (n <= 0) return;
  fmCallbacks.update(fmSampleBuffer + fmWritePos, static_cast<int32_t>(n));
  fmWritePos += static_cast<int32_t>(n);
  fmClock = static_cast<int32_t>(fmClock + n * step);
}

uint8_t fmRead(uint32_t time, uint32_t port) { return fmCallbacks.read(time, port & 3); }
void fmWrite(uint32_t time, uint32_t port, uint8_t data) { fmCallbacks.write(time, port & 3, data); }
void fmReset(uint32_t time) { fmCallbacks.reset(time); }

// [SECTION] YM2612 table-core callbacks

uint8_t fmReadYm2612(uint32_t time, uint32_t port) {
  // Variant 0 decodes the status only at port 0; the other ports read 0 without running
  // the chip.
  if (port != 0 && emuConfig.fmChipVariant == 0) return 0;
  fmSync(static_cast<int32_t>(time));
  uint8_t status = ym2612Read();
  if (time < fmBusyUntil) status |= 0x80;
  return status;
}

void fmWriteYm2612(uint32_t time, uint32_t port, uint8_t data) {
  if (port & 1) {
    fmSync(static_cast<int32_t>(time));
    // Busy for 32 FM cycles (of 42 master clocks) from the next cycle boundary: 1344
    // master clocks after a write on the grid. Variants 2 and above never report busy.
    if (emuConfig.fmChipVariant < 2) fmBusyUntil = ((time + 41) / 42 + 32) * 42;
  }
  ym2612Write(port, data);
}

void fmResetYm2612(uint32_t time) {
  fmSync(static_cast<int32_t>(time));
  ym2612Reset();
  fmBusyUntil = 0;
}

void fmUpdateYm2612(FmSample* out, int32_t count) { ym2612Update(out, count); }

void fmPrepareYm2612() {
  ym2612Init();
  ym2612Config(emuConfig.fmChipVariant);
}

size_t fmRestoreYm2612(const uint8_t* data, size_t size) { return ym2612RestoreState(data, size); }

// [SECTION] Audio open, reset and trim

int32_t audioInit(int32_t rate, double fps, bool pal) {
  blipDelete(audioBlip);
  audioBlip = nullptr;
  audioPal = pal;
  audioBlip = blipNew(rate / 10);
  if (!audioBlip) return -1;
  const double clock = fps == 0.0 ? audioMasterClock() : audioFrameClocks() * fps;
  blipSetRates(audioBlip, clock, rate);
  audioRate = rate;
  audioFps = fps;
  audioReset();
  return 0;
}

void audioReset() {
  blipClear(audioBlip);
  lowPassPrevLeft = 0;
  lowPassPrevRight = 0;
  for (EqChannel* eq : {&audioEqLeft, &audioEqRight}) {
    eqInit(eq, emuConfig.eqLowFreq, emuConfig.eqHighFreq, audioRate);
    eq->lowGain = emuConfig.eqLowGain / 100.0;
    eq->midGain = emuConfig.eqMidGain / 100.0;
    eq->highGain = emuConfig.eqHighGain / 100.0;
  }
}

void audioShutdown() {
  blipDelete(audioBlip);
  audioBlip = nullptr;
}

void audioSetRateTrim(int32_t, double fps, float fill) {
  // The host's fill is a fraction; anything outside 0..1 (or NaN) is taken as its bound,
  // which keeps the frame's sample count within the host buffer.
  double f = fill;
  if (!(f >= 0.0)) f = 0.0;
  if (f > 1.0) f = 1.0;
  audioClockFactor = 1.0;
  audioRateFactor = 1.0 + 0.03 * (0.5 - f);
  audioTrimClock = fps == 0.0 ? audioMasterClock() : audioFrameClocks() * fps;
}

void soundReset() {
  fmReset(0);
  psgReset();
  psgConfig(0, emuConfig.psgPreamp, 0xFF);
  fmPrevLeft = 0;
  fmPrevRight = 0;
  fmWritePos = 0;
  fmClock = 0;
  fmOutTime = 0;
}

// [SECTION] Frame end and read-out

namespace {

inline int32_t fmScale(int32_t v) {
  const int64_t s = int64_t{v} * emuConfig.fmPreamp / 100;
  if (s > INT32_MAX / 2) return INT32_MAX / 2;
  if (s < INT32_MIN / 2) return INT32_MIN / 2;
  return static_cast<int32_t>(s);
}

void fmMixFrame(uint32_t frameTime) {
  fmSync(static_cast<int32_t>(frameTime));
  const uint32_t step = static_cast<uint32_t>(fmCallbacks.clocksPerSample);
  uint32_t time = fmOutTime;
  int32_t i = 0;
  // Only pairs that were rendered are mixed: with nothing rendered there is no new level.
  while (i < fmWritePos && time < frameTime) {
    const int32_t left = fmScale(fmSampleBuffer[i].left);
    const int32_t right = fmScale(fmSampleBuffer[i].right);
    if (emuConfig.fmHighQuality)
      blipAddDelta(audioBlip, time, left - fmPrevLeft, right - fmPrevRight);
    else
      blipAddDeltaFast(audioBlip, time, left - fmPrevLeft, right - fmPrevRight);
    fmPrevLeft = left;
    fmPrevRight = right;
    time += step;
    ++i;
  }
  // Pairs at or after the frame end exist only when a bus access ran the core past it;
  // they open the next frame.
  const int32_t rest = fmWritePos - i;
  if (rest > 0) std::memmove(fmSampleBuffer, fmSampleBuffer + i, sizeof(FmSample) * rest);
  fmWritePos = rest;
  if (time >= frameTime) {
    fmOutTime = time - frameTime;
    fmClock = static_cast<int32_t>(static_cast<int64_t>(fmClock) - frameTime);
  } else {
    // The run stopped short of the frame end (its buffer was full): start afresh.
    fmOutTime = 0;
    fmClock = 0;
    fmWritePos = 0;
  }
  fmBusyUntil = fmBusyUntil > frameTime ? fmBusyUntil - frameTime : 0;
}

inline int16_t audioClamp16(int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

} // namespace

int32_t soundEndFrame(uint32_t frameTime) {
  psgEndFrame(frameTime);
  if (fmCallbacks.update) fmMixFrame(frameTime);
  blipEndFrame(audioBlip, frameTime);
  if (audioTrimClock > 0.0)
    blipSetRates(audioBlip, audioClockFactor * audioTrimClock, audioRate * audioRateFactor);
  return blipSamplesAvail(audioBlip);
}

void audioApplyOutputFilter(int16_t* out, int32_t n) {
  if (!out) return;
  const EmuConfig& cfg = emuConfig;
  if (cfg.filter & 1) {
    const int64_t a = cfg.lowPassRange;
    for (int32_t k = 0; k < n; ++k) {
      int16_t& l = out[2 * k];
      int16_t& r = out[2 * k + 1];
      l = audioClamp16((lowPassPrevLeft * a + l * (0x10000 - a)) >> 16);
      r = audioClamp16((lowPassPrevRight * a + r * (0x10000 - a)) >> 16);
      lowPassPrevLeft = l;
      lowPassPrevRight = r;
    }
  } else if (cfg.filter & 2) {
    for (int32_t k = 0; k < n; ++k) {
      out[2 * k] = audioClamp16(static_cast<int64_t>(eqProcess(&audioEqLeft, out[2 * k])));
      out[2 * k + 1] = audioClamp16(static_cast<int64_t>(eqProcess(&audioEqRight, out[2 * k + 1])));
    }
  }
  if (cfg.mono) {
    for (int32_t k = 0; k < n; ++k) {
      const int16_t m = static_cast<int16_t>((out[2 * k] + out[2 * k + 1]) / 2);
      out[2 * k] = m;
      out[2 * k + 1] = m;
    }
  }
}

int32_t audioUpdate(int16_t* out, int32_t capacity, uint32_t frameClocks) {
  const int32_t avail = soundEndFrame(frameClocks);
  if (!audioBlip) return 0;
  int32_t n = avail;
  if (!out || capacity <= 0) n = 0;
  if (n > capacity) n = capacity;
  if (n > 0) n = blipReadSamples(audioBlip, out, n);
  // Samples beyond the host's buffer are dropped so the buffer never backs up.
  if (avail > n) blipRemoveSamples(audioBlip, avail - n);

  audioApplyOutputFilter(out, n);
  return n;
}

} // namespace emu
