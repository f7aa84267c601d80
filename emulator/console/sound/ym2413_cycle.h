// YM2413 cycle core: the 8-bit modes' FM unit modelled one internal cycle at a time (18
// cycles = one output sample, one operator per cycle, each cycle 60 master clocks).
//
// Two layers, as for the YM2612 cycle core: the chip over an explicit Ym2413CycleState
// (384 bytes, the stored layout), and the unit the front end drives (one global chip,
// the 18 stored cycle outputs, their sum and the enable register).
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

struct FmSample;
struct Ym2413CycleState;

inline constexpr size_t YM2413_CYCLE_STATE_BYTES = 384;
// Chip record + 18 output entries (2 int32 each) + sum + index + enable register.
inline constexpr size_t YM2413_CYCLE_UNIT_BYTES = 540;
inline constexpr int32_t YM2413_CYCLE_GAIN = 16;

// [SECTION] Chip

// Clears the record, stores the chip type (0: the YM2413's own patch set), every
// envelope in release at level 127, the envelope output 127 and the rhythm select 6.
void ym2413CycReset(Ym2413CycleState* s, uint32_t type);
// Bus write latch: port bit 0 set raises the data-write flag, else the address-write
// flag. The register path consumes it at the next cycle.
void ym2413CycWrite(Ym2413CycleState* s, uint32_t port, uint8_t data);
// One cycle; out receives the cycle's melody and rhythm values (prepared by the cycle
// before).
void ym2413CycClock(Ym2413CycleState* s, int32_t out[2]);

// [SECTION] Unit driven by the front end (one cycle per FM sample, 60 master clocks)

void ym2413CycUnitInit();  // hardware init: record, outputs, sum and enable cleared
void ym2413CycUnitReset(); // chip reset with type 0
// Port bit 1 set: enable register = data AND 1; else the chip's write latch.
void ym2413CycUnitWrite(uint32_t port, uint8_t data);
// Enable register OR 0xF8.
uint8_t ym2413CycUnitRead();
// Renders n cycles: each stores its two values in entry index (0-17); when the index
// wraps to 0 the sum of all 36 values is rebuilt; every sample is sum x enable x 16 on
// both sides.
void ym2413CycUnitUpdate(FmSample* out, int32_t n);
// Loads the 540-byte layout (little-endian), reducing every index and bound to its
// range. Returns YM2413_CYCLE_UNIT_BYTES, or 0 (nothing changed) when size is shorter.
size_t ym2413CycUnitRestore(const uint8_t* data, size_t size);

} // namespace emu
