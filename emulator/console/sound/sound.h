// Sound front end: the console's two sound chips (an FM core behind a callback set, and
// the PSG) run lazily up to the time of each bus access and to the frame end; at frame
// end their output is mixed as amplitude steps into one band-limited buffer and read
// out as 16-bit stereo at 48000 Hz through the output filter.
//
// Every time handed in is in master clocks counted from the start of the current frame
// (one 68000 cycle = 7, one Z80 T-state = 15, one scan line = 3420).
//
// [SECTION] Clocks and limits
// [SECTION] FM callback set and core selection
// [SECTION] Bus entries
// [SECTION] Audio output
// [SECTION] Sound state restore
//
// Lifecycle: audioInit (every ROM load) -> soundInitHardware (every hardware init) ->
// soundReset + audioReset (every machine reset) -> per frame, bus entries then one
// audioUpdate -> audioShutdown (host stop). soundRestoreState runs after a reset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulator/console/emu_clocks.h"

namespace emu {

// [SECTION] Clocks and limits

// Master clocks, lines and frame lengths: emu_clocks.h.

inline constexpr int32_t AUDIO_RATE = 48000;
// Samples the host's per-frame buffer holds (3340 bytes of interleaved 16-bit stereo).
// An NTSC frame gives about 801; a PAL frame about 966 and up to 980 at full trim, so the
// capacity handed to audioUpdate is enforced and the excess dropped.
inline constexpr int32_t AUDIO_HOST_MAX_SAMPLES = 835;

// Stereo pairs of the per-frame FM buffer: more than a PAL frame needs at the smallest
// step of 42 master clocks (25488).
inline constexpr int32_t FM_SAMPLE_BUFFER_PAIRS = 25920;

// [SECTION] FM callback set and core selection

struct FmSample {
  int32_t left;
  int32_t right;
};

// Port 0-3: bit 0 set = data port, clear = address port; bit 1 = second register bank.
using FmReadFn = uint8_t (*)(uint32_t time, uint32_t port);
using FmWriteFn = void (*)(uint32_t time, uint32_t port, uint8_t data);
using FmResetFn = void (*)(uint32_t time);
// Renders `count` FM samples into out[0..count-1].
using FmUpdateFn = void (*)(FmSample* out, int32_t count);

// The installed set. update may be null (no FM unit): then nothing is rendered or mixed.
struct FmCallbacks {
  FmReadFn read;
  FmWriteFn write;
  FmResetFn reset;
  FmUpdateFn update;
  int32_t clocksPerSample;  // master clocks per FM sample: 1008, 42, 1080 or 60
};

extern FmCallbacks fmCallbacks;

enum FmCoreKind : uint8_t {
  FM_CORE_YM2612_TABLE = 0,  // console, EmuConfig.ym2612CycleCore = 0 (this system)
  FM_CORE_YM2612_CYCLE = 1,  // console, ym2612CycleCore != 0
  FM_CORE_YM2413_TABLE = 2,  // 8-bit modes, ym2413CycleCore = 0
  FM_CORE_YM2413_CYCLE = 3,  // 8-bit modes, ym2413CycleCore != 0
  FM_CORE_COUNT = 4,
};

// What one FM core offers the front end. The table lives in sound_cores.cpp; an entry
// whose callbacks.read is null is a core not built into this program (see
// soundInitHardware for the fallback).
struct FmCoreOps {
  // Hardware initialisation: tables built, context and output state cleared. May be null.
  void (*prepare)();
  // read, write, reset, update and clocks per sample. In the YM2413 rows update is
  // installed only when EmuConfig.ym2413Mode bit 0 is set.
  FmCallbacks callbacks;
  // Loads this core's layout of the sound section from exactly `size` bytes (its
  // documented size, fmStateBytes). Returns `size`, or 0 on a short buffer. Null: the
  // layout is skipped as a sized record.
  size_t (*restoreState)(const uint8_t* data, size_t size);
};

extern FmCoreOps fmCoreOps[FM_CORE_COUNT];

// Bytes of each core's layout in the sound section (console: 3384 table, 1364 cycle;
// 8-bit modes: 5984 table, 540 cycle).
inline constexpr uint32_t fmStateBytes[FM_CORE_COUNT] = {3384, 1364, 5984, 540};

// Console mode is system type AND 0x81 = 0x80 (the only mode this system enters).
constexpr bool soundIsConsoleMode(uint32_t systemType) { return (systemType & 0x81) == 0x80; }

// The core the configuration asks for in the given machine mode.
FmCoreKind soundSelectFmCore(uint32_t systemType);

// At every hardware initialisation: selects the FM core (soundSelectFmCore; a core not
// built in falls back to the YM2612 table core in console mode, to no FM unit in the
// 8-bit modes), runs its prepare, installs its callbacks, then psgInit(1), or
// psgInit(0) for system type 0x10. Remembers the machine mode for soundRestoreState.
void soundInitHardware(uint32_t systemType);

// The kind installed by the last soundInitHardware (FM_CORE_COUNT: no FM unit).
FmCoreKind soundInstalledFmCore();

// [SECTION] Bus entries

// Status byte of the installed core (bus handlers pass address AND 3).
uint8_t fmRead(uint32_t time, uint32_t port);
void fmWrite(uint32_t time, uint32_t port, uint8_t data);
// The Z80 reset control and soft resets reset the FM chip through this.
void fmReset(uint32_t time);
// Runs the FM core up to `time` in whole samples (rounded up), never past the space left
// in the frame's FM buffer. Times at or before the core's clock render nothing.
void fmSync(int32_t time);

// PSG byte port (68000 and Z80 bus handlers, odd addresses).
void psgWrite(uint32_t time, uint8_t data);
// Per-side gains of the PSG channels: left = preamp when stereo bit 4 + i is set, right
// when bit i is set. The state restore's caller passes (0, psgPreamp, 0xFF).
void psgConfig(uint32_t time, int32_t preamp, uint8_t stereo);

// [SECTION] Audio output

// Frees any existing buffer and creates one of rate / 10 samples, its input clock the
// master clock (fps 0) or clocks-per-frame x fps; then audioReset. Returns 0, or -1 when
// the buffer cannot be created (then no buffer exists and audioUpdate returns 0).
// The ROM load calls audioInit(48000, 0); `pal` picks the PAL master clock and frame.
int32_t audioInit(int32_t rate, double fps, bool pal = false);
// Clears the buffer and the output filters (low-pass memory, both equaliser channels).
void audioReset();
// Deletes the buffer (host stop). Every entry stays safe without one.
void audioShutdown();
// Host queue fill 0 (empty) .. 1 (full): the output rate becomes 48000 x
// (1 + 0.03 x (0.5 - fill)) from the next frame on. `rate` is not used.
void audioSetRateTrim(int32_t rate, double fps, float fill);

// FM and PSG state for the chip's power-on: fmReset(0), PSG reset, psgConfig(0,
// psgPreamp, 0xFF), FM mixing state cleared.
void soundReset();
// Ends the sound frame at `frameTime` master clocks: PSG and FM run to it, the FM samples
// are mixed, times rebase by it. Returns the samples available.
int32_t soundEndFrame(uint32_t frameTime);
// Once per frame: ends the sound frame at `frameClocks` (the scheduler's line count x
// 3420), reads at most `capacity` stereo samples into out (left, right interleaved),
// drops any excess, applies the output filter and mono. Returns the count written;
// 0 without a buffer or with a null out.
int32_t audioUpdate(int16_t* out, int32_t capacity, uint32_t frameClocks);

// [SECTION] Sound state restore

// Section sizes in console mode (flag, FM layout, 124 PSG bytes, 4-byte FM clock).
inline constexpr size_t SOUND_STATE_BYTES_TABLE = 1 + 3384 + 124 + 4;  // 3513
inline constexpr size_t SOUND_STATE_BYTES_CYCLE = 1 + 1364 + 124 + 4;  // 1493

// Loads the sound section of a machine-state image (little-endian, field by field) into
// the FM core chosen by its layout flag, the PSG and the FM clock. `length` is the bytes
// left in the image from `section` on. Returns the bytes consumed (1 + F + 124 + 4), or
// 0 when the section is shorter than its layout (nothing is changed then). Fields used as
// an index, shift or loop step are sanitised; the FM clock is clamped to the frame.
// The caller then reconfigures the PSG gains with psgConfig(0, psgPreamp, 0xFF).
size_t soundRestoreState(const uint8_t* section, size_t length);

} // namespace emu
