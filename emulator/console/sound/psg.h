// Programmable sound generator: three square-wave tone channels and one noise channel
// behind the single write-only byte port of the SN76489 latch/data protocol.
//
// Times are master clocks from the start of the frame. The PSG runs lazily: each write,
// configuration change and the frame end first catch it up, and every output edge goes
// as an amplitude step at its exact time into the front end's band-limited buffer. One
// tone step is 240 master clocks (the master clock / 15 / 16). psgWrite and psgConfig
// are declared with the other bus entries in sound.h.
#pragma once

#include "emulator/console/sound/sound.h"

#include <cstddef>
#include <cstdint>

namespace emu {

// Chip type 1 (console): a tone value of 0 acts as 1, 16-bit noise register with taps
// on bits 0 and 3. Type 0: tone 0 acts as 1024, 15-bit register, taps on bits 1 and 2.
// Also sets every channel's per-side gain to 100 percent.
void psgInit(int32_t type);
// Power-on state: every channel silent, latch 3, gains kept.
void psgReset();
// Runs every channel to the frame end `time` (even when a write just before it already
// moved the clock past it) and rebases all times by it.
void psgEndFrame(uint32_t time);

inline constexpr size_t PSG_STATE_BYTES = 124;
// Loads a 124-byte image of the chip (little-endian fields) and writes the difference of
// the output levels before and after as one step at the restored time. Fields used as
// an index or a loop step are sanitised. Returns 124, or 0 when `size` is shorter.
size_t psgRestoreState(const uint8_t* image, size_t size);

} // namespace emu
